/*
 * Wraps one monitoring session with the services every front-end shares: the CSV log, the
 * notifier, the export publisher, a kept history file and the start profile. Tick drives them. It
 * restores the history before the first session tick, runs the session's tick and saves the
 * history every five minutes. It then lets the start profile observe the time, logs a row unless
 * the bus was busy, posts chip-missing and stale notices, and publishes a snapshot. Bool members
 * remember what was already told, so each condition reaches the reporter or the notifier once per
 * stretch. ApplySettings rebuilds the notifier and restarts the export only when their own
 * settings changed.
 */
#include "session/SessionHost.h"

#include "notify/NotifySenders.h"
#include "platform/AtomicFile.h"
#include "platform/HostName.h"
#include "platform/RegularFileRead.h"
#include "readings/HistoryFile.h"
#include "session/SensorLabelsOf.h"
#include "session/SessionSnapshot.h"
#include "session/WallClock.h"
#include "settings/SettingsFile.h"

namespace {

using TickResult = MonitoringSession::TickResult;

// Readings older than this are told of as stale.
constexpr TimeMs kStaleAfterMs = 60'000;

// How often the history file is written while the session runs.
constexpr TimeMs kHistorySaveEveryMs = 5 * 60 * 1000;
// A history file is far smaller: 24 hours of buckets take about 1.3 MB.
constexpr std::uint64_t kHistoryFileMaxBytes = 4 * 1024 * 1024;

// Every log listener forwards to the reporter, and a failure is also handed to `notify`. The
// reporter is captured by reference, so it must outlive the log.
SessionLog::Listeners LogListeners(SessionReporter& reporter,
                                   std::function<void(const std::string&)> notify) {
    return {
        .failed =
            [&reporter, notify](const std::string& error) {
                reporter.LogFailed(error);
                notify(error);
            },
        .recovered = [&reporter](long long rows) { reporter.LogRecovered(rows); },
        .deleteFailed = [&reporter](const std::string& error) { reporter.LogDeleteFailed(error); }};
}

} // namespace

// m_options is declared before m_session and m_log, so both are built from the moved-in options.
// The log's failure lambda reads m_host and m_session only when it runs, not here.
SessionHost::SessionHost(PortIo& io, BusArbiter& arbiter, const Settings& settings,
                         SessionReporter& reporter, Options options)
    : m_reporter(reporter), m_options(std::move(options)),
      m_session(io, arbiter, settings, m_options.push, m_options.tickInterval),
      m_log(settings.log, m_options.tickInterval,
            LogListeners(reporter,
                         [this](const std::string& error) {
                             // The event's time is the last read, or 0 when nothing has been read
                             // yet.
                             Notify(PlainNotifyEvent(NotifyEventKind::LogFailing, m_host,
                                                     m_session.Counts().lastRead.value_or(0),
                                                     error));
                         })),
      m_host(HostName()) {
    // Alarms and guard actions go to both the reporter and the notifier; voltage settings and
    // journal failures go to the reporter only.
    m_session.SetListeners(
        {.alarm =
             [this](const AlarmEvent& event) {
                 m_reporter.Alarm(event);
                 Notify(AlarmNotifyEvent(event, m_host));
             },
         .guard =
             [this](const GuardEvent& event) {
                 m_reporter.Guard(event);
                 Notify(GuardNotifyEvent(event, m_host));
             },
         .setting = [this](const JournalRow& row) { m_reporter.VoltageSet(row); },
         .journalFailed = [this](const std::string& error) { m_reporter.JournalFailed(error); }});
    // The defaults must be filled in before StartNotifier below, which copies the clock and the
    // sender factory into the notifier.
    if (!m_options.notifyClock) {
        m_options.notifyClock = SteadyMilliseconds;
    }
    if (!m_options.makeSender) {
        // One HTTP client is shared by every sender the factory makes. The language is copied in
        // now, so later option changes do not reach it.
        m_options.makeSender = [client = std::shared_ptr<HttpClient>(MakePlatformHttpClient()),
                                language = m_options.language](const NotifyTarget& target) {
            return MakeNotifySender(target, client, language);
        };
    }
    // The log is given the labels of the settings in force at construction; ApplySettings
    // refreshes them.
    m_log.SetLabels(SensorLabelsOf(settings));
    StartNotifier();
}

// The start profile exists only after this call; until then ApplyStartProfile does nothing and
// Tick has no profile to observe.
void SessionHost::UseSettingsFile(const std::string& path) {
    m_session.UseJournal(VoltageJournalPath(path), m_options.simulated);
    m_startProfile.emplace(path);
}

void SessionHost::ApplyStartProfile(TimeMs now) {
    if (m_startProfile) {
        TellStartProfile(m_startProfile->Start(m_session, CurrentSettings(), now));
    }
}

// A TurnedOff event with no detail means the settings file now has apply-at-start off. The running
// settings are changed to match, so a later ApplySettings or snapshot does not show it on.
void SessionHost::TellStartProfile(const std::optional<StartProfileEvent>& event) {
    if (!event) {
        return;
    }
    if (event->kind == StartProfileEvent::Kind::TurnedOff && event->detail.empty()) {
        Settings settings = CurrentSettings();
        settings.startProfile.enabled = false;
        m_session.ApplySettings(settings);
    }
    m_reporter.StartProfileTold(*event);
}

// A last save, so the history kept covers the run up to the host's end.
SessionHost::~SessionHost() {
    SaveHistory();
}

void SessionHost::KeepHistoryIn(const std::string& path) {
    m_historyFile = path;
}

// The flag is set first, so a missing, oversized or unreadable file is tried only once rather than
// at every tick. A file that reads but yields no history leaves the session's history as it is.
void SessionHost::RestoreHistory(TimeMs now) {
    m_historyRead = true;
    const RegularFileRead file = ReadRegularFile(m_historyFile, kHistoryFileMaxBytes);
    if (file.outcome != FileReadOutcome::Read) {
        return;
    }
    if (const std::optional<KeptHistory> kept = ReadHistoryFile(file.text, now)) {
        m_session.RestoreHistory(kept->buckets, kept->latest);
    }
}

// A history that cannot be written is told once, and started afresh after the next restart.
void SessionHost::SaveHistory() {
    // Nothing is written without a path or before the history holds any reading, so an empty
    // history never replaces a file from an earlier run.
    if (m_historyFile.empty() || !m_session.ReadingsHistory().Latest()) {
        return;
    }
    const std::error_code error =
        WriteFileAtomically(m_historyFile, HistoryFileContent(m_session.ReadingsHistory()));
    // The flag follows the last write. Example: fail, fail, succeed, fail tells the first and the
    // fourth failure.
    if (error && !m_historyFailTold) {
        m_reporter.HistoryNotSaved(m_historyFile + ": " + error.message());
    }
    m_historyFailTold = static_cast<bool>(error);
}

// The notifier is built from the notify settings in force. Without workers, nothing sends until
// the caller pumps it.
void SessionHost::StartNotifier() {
    DeliveryOptions delivery;
    delivery.clock = m_options.notifyClock;
    m_notifier = std::make_unique<Notifier>(CurrentSettings().notify, m_options.makeSender,
                                            std::move(delivery));
    if (m_options.notifyWorkers) {
        m_notifier->Start();
    }
}

// Events raised while no notifier exists are dropped; this happens during construction before
// StartNotifier and in ApplySettings between the reset and the rebuild.
void SessionHost::Notify(const NotifyEvent& event) {
    if (m_notifier) {
        m_notifier->Post(event);
    }
}

// Uses the notifier in force and stamps the event with the wall clock, not the steady clock.
std::vector<Notifier::TestAnswer> SessionHost::SendTestNotification(const std::string& only) {
    return m_notifier->SendNow(PlainNotifyEvent(NotifyEventKind::Test, m_host, WallClockNow()),
                               only);
}

// The lambda captures copies of the factory and the host name and builds its own notifier per
// call, touching no member of the host.
NotifyTargetsTest SessionHost::TestNotificationSender() const {
    return [makeSender = m_options.makeSender, host = m_host](const NotifySettings& targets) {
        DeliveryOptions delivery;
        delivery.clock = SteadyMilliseconds;
        Notifier notifier(targets, makeSender, std::move(delivery));
        return notifier.SendNow(PlainNotifyEvent(NotifyEventKind::Test, host, WallClockNow()));
    };
}

std::vector<std::string> SessionHost::StopNotifications(TimeMs limit) {
    return m_notifier->Stop(limit);
}

// Each notice is edge-triggered: it is posted when its condition turns true, and its flag follows
// the condition, so the next stretch posts again after the condition has cleared.
void SessionHost::WatchReadings(TimeMs now) {
    const std::optional<Readings>& latest = m_session.Latest();
    const bool chipMissing = latest && latest->chipMissing;
    if (chipMissing && !m_chipMissingTold) {
        Notify(PlainNotifyEvent(NotifyEventKind::ChipMissing, m_host, now));
    }
    m_chipMissingTold = chipMissing;
    const std::optional<TimeMs> lastRead = m_session.Counts().lastRead;
    // Staleness is measured from the last read, else from the first tick, else from now. Example:
    // last read at 10,000 and now 70,001 gives 60,001, over 60,000, so the readings are stale.
    // With no tick yet, `since` is now and nothing is stale.
    const TimeMs since = lastRead.value_or(m_session.Counts().first.value_or(now));
    const bool stale = now - since > kStaleAfterMs;
    if (stale && !m_staleTold) {
        Notify(PlainNotifyEvent(NotifyEventKind::ReadingsStale, m_host, now));
    }
    m_staleTold = stale;
    // Delivery reports gathered by the notifier since the last tick are handed to the reporter
    // each tick.
    for (const std::string& report : m_notifier->TakeReports()) {
        m_reporter.NotificationFailed(report);
    }
}

// m_exporting is set even when nothing starts, so a later change of the export settings in
// ApplySettings tries again. The running export is stopped before the new one starts, and on
// failure m_publisher stays null.
bool SessionHost::StartExport(std::string& error) {
    m_exporting = true;
    auto publisher = std::make_unique<ExportPublisher>(CurrentSettings().exporting);
    StopExport();
    if (!publisher->Enabled()) {
        return true;
    }
    publisher->ShareHistory(m_session.SharedReadingsHistory());
    if (!publisher->Start(error)) {
        return false;
    }
    m_publisher = std::move(publisher);
    return true;
}

void SessionHost::RestartExport() {
    std::string error;
    if (!StartExport(error)) {
        m_reporter.ExportFailed(error);
    }
}

// The history is restored before the session's first tick, so the session's first reading follows
// the restored buckets.
TickResult SessionHost::Tick(TimeMs now) {
    if (!m_historyFile.empty() && !m_historyRead) {
        RestoreHistory(now);
    }
    const TickResult result = m_session.Tick(now);
    // The first pass only records the time. Example: a first tick at 0 sets it, and the tick at
    // 300,000 or later is the first to save.
    if (!m_historyFile.empty() &&
        (!m_historySaved || now - *m_historySaved >= kHistorySaveEveryMs)) {
        if (m_historySaved) {
            SaveHistory();
        }
        m_historySaved = now;
    }
    if (m_startProfile) {
        TellStartProfile(m_startProfile->Observe(now));
    }
    // A busy bus is told once per stretch and adds no log row; any other result appends the
    // session's latest readings.
    if (result == TickResult::BusBusy) {
        if (!m_busyTold) {
            m_reporter.BusBusy();
        }
        m_busyTold = true;
    } else {
        m_busyTold = false;
        m_log.Append(*m_session.Latest());
    }
    // Notices and publishing run on every tick, busy or not.
    WatchReadings(now);
    Publish(now);
    return result;
}

// Rows missed are published only while the log is on. Each notify target adds its delivery counts,
// with the queued count widened to a signed 64-bit value.
void SessionHost::Publish(TimeMs now) {
    if (!m_publisher) {
        return;
    }
    PublishedState state = SnapshotOf(m_session, m_options.simulated, m_options.version);
    if (m_log.On()) {
        state.logRowsMissed = m_log.RowsMissed();
    }
    for (const auto& [name, counts] : m_notifier->Counts()) {
        state.notifications.push_back({.target = name,
                                       .delivered = counts.delivered,
                                       .failed = counts.failed,
                                       .givenUp = counts.givenUp,
                                       .dropped = counts.dropped,
                                       .queued = static_cast<std::int64_t>(counts.queued)});
    }
    m_publisher->Publish(state, now);
    TellTextfileError();
}

// Told when the error changes to a new non-empty text. An empty error clears the memory, so the
// same error returning after a success is told again.
void SessionHost::TellTextfileError() {
    const std::string& error = m_publisher->TextfileError();
    if (error != m_textfileError && !error.empty()) {
        m_reporter.TextfileFailed(error);
    }
    m_textfileError = error;
}

// Both comparisons must run before the session takes the new settings, since CurrentSettings reads
// from the session.
void SessionHost::ApplySettings(const Settings& settings) {
    // The export's settings are its listen address and its textfile folder.
    const bool exportChanged = settings.exporting != CurrentSettings().exporting;
    const bool notifyChanged = settings.notify != CurrentSettings().notify;
    m_session.ApplySettings(settings);
    // A changed notify section replaces the notifier, built from the settings just applied.
    if (notifyChanged) {
        m_notifier.reset();
        StartNotifier();
    }
    m_log.ApplySettings(settings.log);
    m_log.SetLabels(SensorLabelsOf(settings));
    // The export restarts only if the front-end started one; otherwise its settings are merely
    // kept.
    if (exportChanged && m_exporting) {
        RestartExport();
    }
}

// A missing file counts as an error here, so it keeps the settings in force like any other error.
bool SessionHost::Reload(const std::string& path) {
    SettingsFile file(path);
    const std::vector<SettingsError> errors = file.Load(SettingsFile::Missing::IsAnError);
    if (!errors.empty()) {
        m_reporter.SettingsKept(path, errors);
        return false;
    }
    // The front-end's overrides, when given, are laid over the file's values before they apply.
    ApplySettings(m_options.overrides ? m_options.overrides(file.Values()) : file.Values());
    m_reporter.SettingsReloaded(path);
    return true;
}

// The textfile error is checked once more after Stop, which brings the textfile up to the last
// tick.
void SessionHost::StopExport() {
    if (m_publisher) {
        m_publisher->Stop();
        TellTextfileError();
        m_publisher.reset();
    }
}
