#pragma once

#include "readings/Alarms.h"
#include "readings/ThermalGuard.h"
#include "session/StartProfile.h"
#include "settings/SettingsError.h"
#include "voltage/VoltageJournal.h"

#include <string>
#include <vector>

// What a session host tells its front-end, each in its own way: lines on stderr, event-log
// entries, tray balloons. A front-end overrides what it tells; the rest is silent. Texts handed
// over are UTF-8.
class SessionReporter {
public:
    virtual ~SessionReporter() = default;

    virtual void Alarm(const AlarmEvent& /*event*/) {}
    // The thermal guard restored the CPU default, or failed to.
    virtual void Guard(const GuardEvent& /*event*/) {}
    // A voltage setting was made or tried (any source), as journaled.
    virtual void VoltageSet(const JournalRow& /*row*/) {}
    // A row of the voltage journal could not be written.
    virtual void JournalFailed(const std::string& /*error*/) {}
    // What came of the profile to apply at the start.
    virtual void StartProfileTold(const StartProfileEvent& /*event*/) {}
    // Ticks are skipped while another program holds the hardware monitor's bus: told once for
    // each stretch.
    virtual void BusBusy() {}

    // A row of the CSV log could not be written; told once until a row is written again.
    virtual void LogFailed(const std::string& /*error*/) {}
    // The CSV log writes again, having left out this many rows.
    virtual void LogRecovered(long long /*rowsMissed*/) {}
    // An old daily file of the CSV log could not be deleted; told once for each file.
    virtual void LogDeleteFailed(const std::string& /*error*/) {}

    // The history file could not be written: the history is not carried over a restart until it
    // is. Told once until a write succeeds again.
    virtual void HistoryNotSaved(const std::string& /*error*/) {}

    // The export asked for could not start again after a settings change; there is none now.
    virtual void ExportFailed(const std::string& /*error*/) {}
    // The textfile could not be written; told when the reason changes.
    virtual void TextfileFailed(const std::string& /*error*/) {}

    // A notify target was given up on after its retries; told once until it delivers again.
    // The text names the target and what it answered, never a secret.
    virtual void NotificationFailed(const std::string& /*text*/) {}

    // The settings file was read again and is in force.
    virtual void SettingsReloaded(const std::string& /*path*/) {}
    // The settings file could not be read again: the settings in force stay.
    virtual void SettingsKept(const std::string& /*path*/,
                              const std::vector<SettingsError>& /*errors*/) {}
};
