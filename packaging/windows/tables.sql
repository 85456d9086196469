-- What sorvane.wxs cannot say to wixl, one query a line, applied by make-msi after wixl.
-- sorvanectl.exe comes from the service's component when INSTALL_SERVICE=1, else from the plain one.
UPDATE `Component` SET `Condition` = 'INSTALL_SERVICE = "1"' WHERE `Component` = 'Service'
UPDATE `Component` SET `Condition` = 'NOT (INSTALL_SERVICE = "1")' WHERE `Component` = 'TerminalTool'
-- The public properties pass from an installing user's session to the elevated installation.
UPDATE `Property` SET `Value` = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;INSTALL_SERVICE;SIMULATE;LISTEN' WHERE `Property` = 'SecureCustomProperties'
