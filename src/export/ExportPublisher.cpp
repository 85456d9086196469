/*
 * Serves monitoring snapshots over HTTP and writes them to a Prometheus textfile. Start makes the
 * textfile directory, then starts the server with Answer as its handler. Publish stores each
 * snapshot in m_pages, which builds the pages through Render. The textfile is rewritten at most
 * every kTextfileIntervalMs, and a skipped write is recorded as behind. Stop halts the server
 * first, then writes a textfile that is behind. The server's thread reads only m_pages and
 * m_history.
 */
#include "export/ExportPublisher.h"

#include <system_error>

#include "export/PrometheusText.h"
#include "export/SensorTree.h"
#include "export/StateJson.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/HostName.h"
#include "platform/Utf8Path.h"

ExportPublisher::ExportPublisher(ExportSettings settings, std::string computerName,
                                 ServerLimits limits)
    : m_settings(std::move(settings)), m_computerName(std::move(computerName)),
      m_pages([this](const PublishedState& snapshot) { return Render(snapshot); }),
      m_server(limits) {}

ExportPublisher::ExportPublisher(ExportSettings settings)
    : ExportPublisher(std::move(settings), HostName()) {}

ExportPublisher::~ExportPublisher() {
    // Stop() may already have run; a second call writes nothing unless a snapshot arrived since.
    Stop();
}

bool ExportPublisher::Start(std::string& error) {
    // The directory is made before the server starts, so a directory failure leaves nothing
    // running.
    if (WritesTextfile()) {
        if (const std::error_code code = CreateFolders(m_settings.textfile)) {
            error = m_settings.textfile + ": " + code.message();
            return false;
        }
    }
    if (Serving()) {
        const std::optional<ListenAddress> address = ParseListenAddress(m_settings.listen);
        if (!address) {
            error = m_settings.listen + ": not an address of the form host:port";
            return false;
        }
        const auto answer = [this](const HttpRequest& request) { return Answer(request); };
        if (!m_server.Start(*address, answer, error)) {
            return false;
        }
    }
    // With neither way of publishing set, Start succeeds but Publish stays a no-op.
    m_running = Enabled();
    return true;
}

void ExportPublisher::Publish(const PublishedState& snapshot, TimeMs now) {
    if (!m_running) {
        return;
    }
    // The served snapshot is replaced on every tick, even when the textfile is not due.
    m_pages.Replace(std::make_shared<const PublishedState>(snapshot));
    if (!WritesTextfile()) {
        return;
    }
    // With the 5000 ms interval and a last write at 10000, ticks up to 14999 only mark the file
    // behind; the tick at 15000 writes it.
    if (TextfileDue(now)) {
        WriteTextfile(PrometheusText(snapshot));
        m_textfileWritten = now;
    } else {
        m_textfileBehind = true;
    }
}

void ExportPublisher::Stop() {
    // The server is stopped before m_running is cleared and the textfile written, so no handler
    // runs during the final write.
    m_server.Stop();
    m_running = false;
    if (m_textfileBehind) {
        // The flag is set only after Publish has stored a snapshot, so Snapshot() has one here.
        WriteTextfile(PrometheusText(*m_pages.Snapshot()));
    }
}

bool ExportPublisher::TextfileDue(TimeMs now) const {
    // A clock set back restarts the count instead of holding the file until it catches up.
    return !m_textfileWritten || now < *m_textfileWritten ||
           now - *m_textfileWritten >= kTextfileIntervalMs;
}

void ExportPublisher::ShareHistory(std::shared_ptr<const SharedHistory> history) {
    // Replaces any history shared before.
    m_history.emplace(std::move(history));
}

HttpResponse ExportPublisher::Answer(const HttpRequest& request) {
    // Without a shared history, Route gets a null pointer.
    return Route(request, m_pages.Pages().get(), m_history ? &*m_history : nullptr);
}

PublishedPages ExportPublisher::Render(const PublishedState& snapshot) const {
    return {PrometheusText(snapshot), SensorTreeJson(snapshot, m_computerName),
            StateJson(snapshot, m_computerName), LiveJson(snapshot, m_computerName)};
}

void ExportPublisher::WriteTextfile(const std::string& metrics) {
    const std::string file = JoinPath(m_settings.textfile, kTextfileName);
    const std::error_code error = WriteFileAtomically(file, metrics);
    m_textfileError = error ? file + ": " + error.message() : std::string();
    // Cleared even when the write failed, so Stop() does not retry a failed write unless a newer
    // snapshot is behind.
    m_textfileBehind = false;
}
