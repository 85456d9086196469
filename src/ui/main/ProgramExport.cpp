/*
 * Owns at most one running publisher: Start replaces it, and Publish does nothing while there is
 * none.
 */
#include "ui/main/ProgramExport.h"

#include "session/SessionSnapshot.h"

bool ProgramExport::Start(const ExportSettings& settings,
                          std::shared_ptr<const SharedHistory> history, std::string& error) {
    // The old export stops even when the new one is off or fails.
    Stop();
    auto publisher = std::make_unique<ExportPublisher>(settings);
    if (!publisher->Enabled()) {
        return true;
    }
    publisher->ShareHistory(std::move(history));
    if (!publisher->Start(error)) {
        return false;
    }
    // Kept only once started, so Port and Publish never see a failed publisher.
    m_publisher = std::move(publisher);
    return true;
}

void ProgramExport::Publish(const MonitoringSession& session, TimeMs now) {
    if (m_publisher) {
        m_publisher->Publish(SnapshotOf(session, m_simulated, SORVANE_VERSION), now);
    }
}

void ProgramExport::Stop() {
    if (m_publisher) {
        m_publisher->Stop();
        m_publisher.reset();
    }
}
