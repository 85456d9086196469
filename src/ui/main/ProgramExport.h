#pragma once

#include "export/ExportPublisher.h"
#include "session/MonitoringSession.h"
#include "settings/Settings.h"

#include <cstdint>
#include <memory>
#include <string>

// The window program's own export of its session (metrics and the live page over HTTP, the
// textfile), as the
// settings' `export` section asks; off while both are empty. The server runs on its own thread
// and serves a copy of the last tick's snapshot: the user-interface thread never waits on it.
class ProgramExport {
public:
    explicit ProgramExport(bool simulated) : m_simulated(simulated) {}
    ~ProgramExport() { Stop(); }
    ProgramExport(const ProgramExport&) = delete;
    ProgramExport& operator=(const ProgramExport&) = delete;

    // Publishes as `settings` ask from now on, in place of anything published before, the page's
    // plots from `history`. False when publishing could not start: `error` names the address or
    // folder and says why (UTF-8), and nothing is published.
    bool Start(const ExportSettings& settings, std::shared_ptr<const SharedHistory> history,
               std::string& error);
    // Hands the session's state at the tick at `now` to the export.
    void Publish(const MonitoringSession& session, TimeMs now);
    // Stops the server at once and brings the textfile up to date.
    void Stop();

    // The port the server listens on; 0 when it does not.
    std::uint16_t Port() const { return m_publisher ? m_publisher->Port() : 0; }

private:
    bool m_simulated;
    std::unique_ptr<ExportPublisher> m_publisher;
};
