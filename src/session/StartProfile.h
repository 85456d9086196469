#pragma once

#include "monitor/Readings.h"
#include "settings/Settings.h"

#include <optional>
#include <string>

class MonitoringSession;

// What came of the profile to apply at the start.
struct StartProfileEvent {
    enum class Kind {
        Applied,   // all three rails set
        Failed,    // a rail could not be set (see detail), or the start marker not written
        Skipped,   // the last run that applied it ended early: left out this time
        TurnedOff, // left out a second start in a row: apply-at-start is off in the settings
        Cleared,   // this run lasted: the start marker is gone
    };

    Kind kind;
    std::string profile;
    std::string detail; // why it failed, or why apply-at-start could not be turned off
};

// Applies the settings' start profile once, guarding against a profile that brings the machine
// down: before applying, a start marker is written beside the settings file; a run that lasts
// `runSeconds` removes it. A start that finds the marker leaves the profile out and journals so;
// the second such start in a row also turns apply-at-start off in the settings file, until a
// person turns it on again. Times are the caller's (virtual in tests).
class StartProfile {
public:
    // A count of starts in a row that left the profile out, kept in the marker.
    static constexpr int kSkipsBeforeOff = 2;

    // `settingsPath` is the settings file (UTF-8); the marker lies beside it.
    explicit StartProfile(std::string settingsPath);

    // At the start, with the session running: nothing when apply-at-start is off.
    std::optional<StartProfileEvent> Start(MonitoringSession& session, const Settings& settings,
                                           TimeMs now);
    // Each tick: the marker goes once the run has lasted.
    std::optional<StartProfileEvent> Observe(TimeMs now);

    // The marker's file.
    static std::string MarkerPath(const std::string& settingsPath);

private:
    StartProfileEvent Skip(MonitoringSession& session, const std::string& profile, int skips,
                           TimeMs now);

    std::string m_settingsPath;
    std::string m_markerPath;
    std::string m_profile;
    std::optional<TimeMs> m_clearAt;
};
