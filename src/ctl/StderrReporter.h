#pragma once

#include "session/SessionReporter.h"

#include <functional>
#include <string>

// What a terminal command's session tells, one line on stderr each. The session's events
// (alarms, guard, voltage settings, log, bus) only once a command asks for them; reload, export,
// journal and start-profile outcomes always.
class StderrReporter : public SessionReporter {
public:
    using Tell = std::function<void(const std::string&)>;

    explicit StderrReporter(Tell tell) : m_tell(std::move(tell)) {}

    void TellEvents() { m_events = true; }

    void Alarm(const AlarmEvent& event) override;
    void Guard(const GuardEvent& event) override;
    void BusBusy() override;
    void VoltageSet(const JournalRow& row) override;
    void JournalFailed(const std::string& error) override;
    void StartProfileTold(const StartProfileEvent& event) override;
    void LogFailed(const std::string& error) override;
    void LogRecovered(long long rowsMissed) override;
    void LogDeleteFailed(const std::string& error) override;
    void ExportFailed(const std::string& error) override;
    void TextfileFailed(const std::string& error) override;
    void HistoryNotSaved(const std::string& error) override;
    void NotificationFailed(const std::string& text) override;
    void SettingsReloaded(const std::string& path) override;
    void SettingsKept(const std::string& path, const std::vector<SettingsError>& errors) override;

private:
    void Event(const std::string& text) const;

    Tell m_tell;
    bool m_events = false;
};
