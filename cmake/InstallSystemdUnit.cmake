# Run by cmake --install: writes the systemd unit with sorvanectl's path under the prefix being
# installed to (which --prefix may change after configuring) and installs it into each of
# SORVANE_UNIT_DESTINATIONS (relative to the prefix).
if(IS_ABSOLUTE "${SORVANE_BINDIR}")
    set(SORVANECTL "${SORVANE_BINDIR}/sorvanectl")
else()
    set(SORVANECTL "${CMAKE_INSTALL_PREFIX}/${SORVANE_BINDIR}/sorvanectl")
endif()
configure_file("${SORVANE_UNIT_TEMPLATE}" "${SORVANE_UNIT_MADE}" @ONLY)
foreach(destination IN LISTS SORVANE_UNIT_DESTINATIONS)
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${destination}" TYPE FILE
         FILES "${SORVANE_UNIT_MADE}")
endforeach()
