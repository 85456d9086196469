#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/Readings.h"
#include "readings/Alarms.h"
#include "readings/ReadingFilter.h"
#include "readings/Statistics.h"
#include "readings/ThermalGuard.h"
#include "settings/Settings.h"
#include "voltage/VoltageJournal.h"

// A voltage setting made through the program: its rail ("cpu", "memory", "chipset") and value as
// the voltage menu labels it ("1.340", "default", "+0.03").
struct VoltageSettingMade {
    std::string_view rail;
    std::string_view value;
    TimeMs time;
};

// How one notify target's deliveries stand.
struct NotificationTargetState {
    std::string target;
    std::int64_t delivered = 0;
    std::int64_t failed = 0; // tries that failed, each retry counted
    std::int64_t givenUp = 0;
    std::int64_t dropped = 0; // pushed out of a full queue
    std::int64_t queued = 0;
};

// How many settings were made or tried on a rail by a source with an outcome.
struct VoltageSettingCount {
    std::string rail;
    std::string source;
    std::string outcome;
    std::int64_t count;
};

// What the export publishes of a monitoring session at one tick: a plain copy, taken on the
// ticking thread, so that the server and the textfile never touch the session itself.
struct PublishedState {
    std::optional<Readings> latest; // none before the first tick that read the board
    std::array<SensorStatistics, kSensorCount> statistics{};
    std::vector<AlarmStatus> alarms;  // the configured alarms of sensors not ignored, in order
    ReadingFilter::Counts rejected{}; // values the readings' filter did not take
    // The user's name for each sensor (see SensorSettings), empty for none.
    SensorLabels labels;
    GuardSettings guard;
    std::optional<GuardEvent> lastGuardAction;
    std::optional<VoltageSettingMade> lastVoltageSetting;
    std::int64_t ticksRead = 0;
    std::int64_t ticksBusBusy = 0;   // ticks skipped because another program held the bus
    std::optional<TimeMs> firstTick; // read or skipped
    std::optional<TimeMs> lastRead;
    std::int64_t guardRestored = 0;            // thermal guard actions that set the CPU default
    std::int64_t guardFailed = 0;              // and those whose write failed
    std::optional<TimeMs> lastSetting;         // the last voltage setting made through the session
    std::optional<std::int64_t> logRowsMissed; // CSV log rows due but not written; none when off
    bool simulated = false;
    std::string version;
    std::vector<NotificationTargetState> notifications; // one for each notify target
    std::vector<VoltageSettingCount> voltageSettings;   // by rail, source and outcome
    std::optional<JournalRow> lastJournalRow; // the journal's last row, this run or before
    std::string profileInForce;               // empty when no profile set all three rails
};
