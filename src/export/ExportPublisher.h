#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "export/HistoryReader.h"
#include "export/HttpRoutes.h"
#include "export/HttpServer.h"
#include "export/PageCache.h"
#include "export/PublishedState.h"
#include "settings/Settings.h"

// Publishes a monitoring session for monitoring systems and people: over HTTP (/metrics,
// /data.json, the live page with /state.json and /history.json) when `listen` is set, and as
// DIR/sorvane.prom for textfile collectors when `textfile` is set. A front-end hands it a snapshot
// every tick; the server's thread serves the last one under a lock and the ticking thread never
// waits on the network. The pages are rendered when first asked for, so ticks that nobody reads
// cost no rendering.
//
// The textfile is replaced in one step (never seen half written): at the first snapshot, then
// at the first snapshot kTextfileIntervalMs or more after the last write, and at Stop() when a
// snapshot since then is not in it yet.
class ExportPublisher {
public:
    static constexpr std::string_view kTextfileName = "sorvane.prom";
    // Where the export listens when asked for without an address: this computer only.
    static constexpr const char* kDefaultListen = "127.0.0.1:9310";
    static constexpr TimeMs kTextfileIntervalMs = 5000;

    // The sensor tree names the computer `computerName`.
    ExportPublisher(ExportSettings settings, std::string computerName, ServerLimits limits = {});
    // The same, naming this computer.
    explicit ExportPublisher(ExportSettings settings);
    ~ExportPublisher();
    ExportPublisher(const ExportPublisher&) = delete;
    ExportPublisher& operator=(const ExportPublisher&) = delete;

    // Whether the settings ask for either way of publishing.
    bool Enabled() const { return !m_settings.listen.empty() || !m_settings.textfile.empty(); }

    // The history /history.json answers from, before Start(); without one it answers 503.
    void ShareHistory(std::shared_ptr<const SharedHistory> history);

    // Makes the textfile's directory and binds the listen address. On failure `error` names the
    // directory or the address and says why ("127.0.0.1:9310: address already in use"), and
    // nothing is left running.
    bool Start(std::string& error);

    // Hands over the snapshot of the tick at `now`; nothing unless started and not stopped.
    void Publish(const PublishedState& snapshot, TimeMs now);

    // Stops the server at once, then brings the textfile up to the last snapshot. Publishing
    // ends here.
    void Stop();

    // The port the server listens on (the one chosen when the address asked for port 0).
    std::uint16_t Port() const { return m_server.Port(); }

    // Whether the server is reachable from this computer only (or not serving at all).
    bool LoopbackOnly() const { return m_server.LoopbackOnly(); }

    // Why the last textfile write failed; empty once a write succeeds.
    const std::string& TextfileError() const { return m_textfileError; }

private:
    bool Serving() const { return !m_settings.listen.empty(); }
    bool WritesTextfile() const { return !m_settings.textfile.empty(); }
    bool TextfileDue(TimeMs now) const;
    HttpResponse Answer(const HttpRequest& request);
    PublishedPages Render(const PublishedState& snapshot) const;
    void WriteTextfile(const std::string& metrics);

    ExportSettings m_settings;
    std::string m_computerName;

    PageCache m_pages;

    bool m_running = false; // started successfully and not stopped since

    std::optional<HistoryReader> m_history; // on the server's thread once started

    std::optional<TimeMs> m_textfileWritten;
    bool m_textfileBehind = false;
    std::string m_textfileError;

    // Last, so that it stops before what its handler reads goes away.
    HttpServer m_server;
};
