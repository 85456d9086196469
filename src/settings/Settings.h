#pragma once

#include "settings/NotifySettings.h"
#include "settings/SensorSettings.h"

#include <string>
#include <vector>

// What the program and the terminal tool read from the shared settings file. The defaults are
// the file's defaults.

// An upper limit that raises above `high` and clears below `clear`.
struct HighLimit {
    double high;
    double clear;

    bool operator==(const HighLimit&) const = default;
};

// A band outside which an alarm raises.
struct BandLimit {
    double low;
    double high;

    bool operator==(const BandLimit&) const = default;
};

// How long a reading must stay past an alarm's limit before it raises, and back within it before
// it clears, in seconds; 0 raises and clears by ticks alone.
struct AlarmHoldSettings {
    double cpuTemp = 0;
    double systemTemp = 0;
    double v12 = 0;
    double fans = 0;
    double cpuVolts = 0;
    double memoryVolts = 0;

    bool operator==(const AlarmHoldSettings&) const = default;
};

struct AlarmSettings {
    HighLimit cpuTemp{70, 65};
    HighLimit systemTemp{55, 50};
    BandLimit v12{11.40, 12.60};
    double fanMinRpm = 600;
    double cpuVoltsTolerance = 0.10;
    double memoryVoltsTolerance = 0.10;
    AlarmHoldSettings hold;

    bool operator==(const AlarmSettings&) const = default;
};

struct GuardSettings {
    bool enabled = false;
    double cpuTempCritical = 85;
    double holdSeconds = 3;

    bool operator==(const GuardSettings&) const = default;
};

struct LogSettings {
    bool enabled = false;
    std::string directory; // UTF-8
    double intervalSeconds = 1;
    double keepDays = 30; // whole days; 0 keeps every file

    bool operator==(const LogSettings&) const = default;
};

struct ExportSettings {
    std::string listen;   // "host:port", empty for none
    std::string textfile; // directory (UTF-8), empty for none

    bool operator==(const ExportSettings&) const = default;
};

// A named set of the three rails' values, as the voltage menu labels them ("1.340", "default",
// "+0.03"): only values the board accepts.
struct VoltageProfile {
    std::string name; // UTF-8
    std::string cpu;
    std::string memory;
    std::string chipset;

    bool operator==(const VoltageProfile&) const = default;
};

// The profile applied at the start, off by default; a start finding that the last run which
// applied it ended within `runSeconds` leaves it out (see StartProfile).
struct StartProfileSettings {
    bool enabled = false;
    std::string profile;
    double runSeconds = 300;

    bool operator==(const StartProfileSettings&) const = default;
};

struct Settings {
    AlarmSettings alarms;
    GuardSettings guard;
    LogSettings log;
    ExportSettings exporting;
    SensorSettingsList sensors;
    NotifySettings notify;
    std::vector<VoltageProfile> profiles;
    StartProfileSettings startProfile;

    bool operator==(const Settings&) const = default;
};
