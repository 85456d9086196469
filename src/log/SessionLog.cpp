/*
 * Keeps a CsvLog only while logging is enabled with a directory, and rebuilds it when the settings
 * change. Append turns the log's result each tick into one failed call per run of failures and one
 * recovered call carrying the rows missed.
 */
#include "log/SessionLog.h"

SessionLog::SessionLog(const LogSettings& settings, TimeMs tickInterval, Listeners listeners)
    : m_settings(settings), m_tickInterval(tickInterval), m_listeners(std::move(listeners)) {
    Open();
}

SessionLog::~SessionLog() = default;

void SessionLog::ApplySettings(const LogSettings& settings) {
    // Only a change reopens the log, which starts a fresh CsvLog with its own due timing and gap
    // state.
    if (settings != m_settings) {
        m_settings = settings;
        Open();
    }
}

void SessionLog::SetLabels(const SensorLabels& labels) {
    m_labels = labels;
    if (m_log) {
        m_log->SetLabels(labels);
    }
}

void SessionLog::Append(const Readings& readings) {
    if (!m_log) {
        return;
    }
    const bool wasFailing = m_log->Failing();
    if (!m_log->Append(readings)) {
        ++m_rowsMissed;
        ++m_rowsMissedSinceWritten;
        if (!wasFailing && m_listeners.failed) {
            m_listeners.failed(m_log->Error());
        }
    } else if (wasFailing && !m_log->Failing()) {
        if (m_listeners.recovered) {
            m_listeners.recovered(m_rowsMissedSinceWritten);
        }
        m_rowsMissedSinceWritten = 0;
    }
}

void SessionLog::Open() {
    m_log.reset();
    // The lifetime count m_rowsMissed survives reopening; only the count since the last written
    // row restarts.
    m_rowsMissedSinceWritten = 0;
    if (m_settings.enabled && !m_settings.directory.empty()) {
        m_log = std::make_unique<CsvLog>(m_settings.directory, m_settings.intervalSeconds,
                                         m_tickInterval);
        m_log->SetLabels(m_labels);
        m_log->KeepDays(static_cast<int>(m_settings.keepDays), [this](const std::string& error) {
            if (m_listeners.deleteFailed) {
                m_listeners.deleteFailed(error);
            }
        });
    }
}
