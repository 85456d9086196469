#pragma once

// What sorvanectl's exit status tells a script.
enum ExitCode : int {
    kExitDone = 0,
    kExitUsage = 2,
    kExitPortAccessRefused =
        3,            // driver missing or refusing, not root, a kernel driver owns the ports
    kExitBusHeld = 4, // another program holds the bus
    kExitRegulatorSilent = 5,    // the regulator did not answer; the setting is not complete
    kExitCannotServe = 6,        // the listen address, the textfile or the log folder is unusable
    kExitChipMissing = 7,        // read: no hardware monitor answered, so there are no readings
    kExitNeedsAdministrator = 8, // service: the action needs administrator rights
    kExitServiceState = 9,       // service: already installed, or not installed
    kExitServiceFailed = 10,     // service: the service control manager or the service failed
    kExitLogonTaskFailed = 11,   // logon: the Task Scheduler refused or failed
    kExitNotifyFailed = 12,      // notify test: a target did not take the test
};
