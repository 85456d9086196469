/*
 * Keeps a start profile from bringing the machine down again, using a marker file beside the
 * settings file. Start writes the marker before applying the profile and sets a deadline that is
 * runSeconds after now. Observe removes the marker once the deadline passes. A start that finds
 * the marker applies nothing. It journals the skip and rewrites the marker with a higher skip
 * count. At kSkipsBeforeOff it turns apply-at-start off in the settings file, and removes the
 * marker only if that succeeded.
 */
#include "session/StartProfile.h"

#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/RegularFileRead.h"
#include "platform/Utf8Path.h"
#include "session/MonitoringSession.h"
#include "settings/VoltageProfileSettings.h"

#include <charconv>

namespace {

constexpr const char* kMarkerFileName = "apply-at-start.marker";
constexpr std::string_view kSkipsKey = "skips=";
constexpr std::uint64_t kMarkerMaxBytes = 256;
constexpr double kMsPerSecond = 1000;

// The marker's text: the profile applied and the starts since that left it out.
std::string MarkerText(const std::string& profile, int skips) {
    // Example: profile "eco" with one skip gives "profile=eco\nskips=1\n".
    return "profile=" + profile + "\n" + std::string(kSkipsKey) + std::to_string(skips) + "\n";
}

// The skips of the marker at `path`; nothing when there is no marker. A marker that cannot be
// read counts as one with no skips.
std::optional<int> ReadMarker(const std::string& path) {
    // Only a missing file means no marker. An unreadable or oversized file counts as a marker with
    // 0 skips, as does one whose skips text does not parse, since from_chars then leaves skips at
    // 0.
    const RegularFileRead read = ReadRegularFile(path, kMarkerMaxBytes);
    if (read.outcome == FileReadOutcome::Missing) {
        return std::nullopt;
    }
    int skips = 0;
    if (const std::size_t at = read.text.find(kSkipsKey); at != std::string::npos) {
        const char* begin = read.text.data() + at + kSkipsKey.size();
        std::from_chars(begin, read.text.data() + read.text.size(), skips);
    }
    return skips;
}

// Done has no detail. RegulatorSilent, and any value the switch does not name, give the regulator
// text.
std::string ResultText(MonitoringSession::ApplyResult result) {
    switch (result) {
    case MonitoringSession::ApplyResult::Done:
        return {};
    case MonitoringSession::ApplyResult::NoPortAccess:
        return "port access refused";
    case MonitoringSession::ApplyResult::BusBusy:
        return "the SMBus is held by another program";
    case MonitoringSession::ApplyResult::RegulatorSilent:
        break;
    }
    return "the regulator did not answer";
}

} // namespace

StartProfile::StartProfile(std::string settingsPath)
    : m_settingsPath(std::move(settingsPath)), m_markerPath(MarkerPath(m_settingsPath)) {}

std::string StartProfile::MarkerPath(const std::string& settingsPath) {
    return JoinPath(ParentFolder(settingsPath), kMarkerFileName);
}

std::optional<StartProfileEvent> StartProfile::Start(MonitoringSession& session,
                                                     const Settings& settings, TimeMs now) {
    // An unknown profile name is treated like apply-at-start being off.
    const VoltageProfile* profile = FindProfile(settings, settings.startProfile.profile);
    if (!settings.startProfile.enabled || profile == nullptr) {
        return std::nullopt;
    }
    m_profile = profile->name;
    // The deadline is set before the marker check, so a skipped start that lasts also has its
    // marker removed by Observe. Example: runSeconds 30 at now 5,000 gives 35,000.
    m_clearAt = now + static_cast<TimeMs>(settings.startProfile.runSeconds * kMsPerSecond);
    // A marker found means the last run that applied the profile did not last. Example: skips=0
    // becomes 1, which is below 2, so the start is skipped and the marker rewritten with 1; the
    // next such start reaches 2 and turns apply-at-start off.
    if (const std::optional<int> skips = ReadMarker(m_markerPath)) {
        return Skip(session, profile->name, *skips + 1, now);
    }
    // The marker is written before the rails are touched, so a crash while or after applying
    // leaves it behind. If it cannot be written, nothing is applied and no clearing is scheduled.
    if (const std::error_code error = WriteFileAtomically(m_markerPath, MarkerText(m_profile, 0))) {
        m_clearAt.reset();
        return StartProfileEvent{StartProfileEvent::Kind::Failed, m_profile,
                                 m_markerPath + ": " + error.message()};
    }
    // A failed apply keeps the deadline, so the marker still goes once this run lasts.
    const MonitoringSession::ApplyResult result = session.ApplyProfile(*profile, now);
    if (result != MonitoringSession::ApplyResult::Done) {
        return StartProfileEvent{StartProfileEvent::Kind::Failed, m_profile, ResultText(result)};
    }
    return StartProfileEvent{StartProfileEvent::Kind::Applied, m_profile, {}};
}

StartProfileEvent StartProfile::Skip(MonitoringSession& session, const std::string& profile,
                                     int skips, TimeMs now) {
    // Every skip is journaled with the start source, marked as skipped or as turned off.
    const bool off = skips >= kSkipsBeforeOff;
    JournalRow row;
    row.time = now;
    row.source = kJournalStartSource;
    row.profile = profile;
    row.outcome = off ? kJournalTurnedOff : kJournalSkipped;
    row.simulated = session.JournalSimulated();
    session.Journal(row);
    if (!off) {
        WriteFileAtomically(m_markerPath, MarkerText(profile, skips));
        return {StartProfileEvent::Kind::Skipped, profile, {}};
    }
    m_clearAt.reset();
    std::string detail;
    // The errors from turning apply-at-start off are joined with "; " into the detail.
    for (const SettingsError& error : TurnOffApplyAtStart(m_settingsPath)) {
        detail += (detail.empty() ? "" : "; ") + error.Message();
    }
    // The marker stays when turning off failed, so the next start finds it again, counts one more
    // skip and tries again.
    if (detail.empty()) {
        RemoveFile(m_markerPath);
    }
    return {StartProfileEvent::Kind::TurnedOff, profile, detail};
}

std::optional<StartProfileEvent> StartProfile::Observe(TimeMs now) {
    // The deadline is reset after its first pass, so Cleared comes at most once per start.
    if (!m_clearAt || now < *m_clearAt) {
        return std::nullopt;
    }
    m_clearAt.reset();
    RemoveFile(m_markerPath);
    return StartProfileEvent{StartProfileEvent::Kind::Cleared, m_profile, {}};
}
