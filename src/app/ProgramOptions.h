#pragma once

#include <windows.h>

// What the window program's command line asks for.
struct ProgramOptions {
    // --simulate: the simulated board instead of the real ports.
    bool simulate = false;
    // --tray: the window starts hidden, the tray icon shown.
    bool tray = false;
};

// Reads the options out of the program's command line (without the program's name); unknown
// arguments are left alone.
ProgramOptions ParseProgramOptions(LPCWSTR commandLine);
