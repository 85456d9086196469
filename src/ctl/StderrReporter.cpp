/*
 * Turns each session report into one terminal line through m_tell. Reports sent through Event are
 * dropped until TellEvents has been called. The rest go straight to m_tell, so journal, export,
 * textfile, history and notification failures, start-profile lines and reload outcomes are told
 * even before events are asked for.
 */
#include "ctl/StderrReporter.h"

#include "ctl/CtlContext.h"
#include "session/EventText.h"
#include "session/VoltageEventText.h"

// m_events is false until TellEvents, so no event line reaches the terminal before a command asks
// for events.
void StderrReporter::Event(const std::string& text) const {
    if (m_events) {
        m_tell(text);
    }
}

void StderrReporter::Alarm(const AlarmEvent& event) {
    Event(TimeText(event.time) + " " + AlarmEventText(event));
}

void StderrReporter::Guard(const GuardEvent& event) {
    Event(TimeText(event.time) + " " + GuardEventText(event));
}

void StderrReporter::BusBusy() {
    Event("ticks skipped: another program holds the hardware monitor's bus");
}

void StderrReporter::VoltageSet(const JournalRow& row) {
    Event(TimeText(row.time) + " " + VoltageSetText(row));
}

void StderrReporter::JournalFailed(const std::string& error) {
    m_tell("the voltage journal was not written: " + error);
}

void StderrReporter::StartProfileTold(const StartProfileEvent& event) {
    m_tell(StartProfileText(event));
}

void StderrReporter::LogFailed(const std::string& error) {
    Event("the CSV log failed, trying again every log interval: " + error);
}

void StderrReporter::NotificationFailed(const std::string& text) {
    m_tell(text);
}

// Example: rowsMissed 12 gives "the CSV log writes again; 12 rows are missing".
void StderrReporter::LogRecovered(long long rowsMissed) {
    Event("the CSV log writes again; " + std::to_string(rowsMissed) + " rows are missing");
}

void StderrReporter::LogDeleteFailed(const std::string& error) {
    Event("an old CSV log file stays: " + error);
}

void StderrReporter::ExportFailed(const std::string& error) {
    m_tell("cannot serve: " + error);
}

void StderrReporter::TextfileFailed(const std::string& error) {
    m_tell("the textfile was not written: " + error);
}

void StderrReporter::HistoryNotSaved(const std::string& error) {
    m_tell("the history file was not written, the history starts afresh at the next start: " +
           error);
}

void StderrReporter::SettingsReloaded(const std::string& path) {
    m_tell("settings read again from " + path);
}

// Each error comes first, one line apiece, followed by the line saying the current settings are
// kept.
void StderrReporter::SettingsKept(const std::string& path,
                                  const std::vector<SettingsError>& errors) {
    for (const SettingsError& error : errors) {
        m_tell(error.Message());
    }
    m_tell("the settings in force are kept: " + path + " has errors");
}
