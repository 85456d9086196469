#include "notify/TlsReceiver.h"

// Asio's headers need std::exchange declared first.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast.hpp>
#include <boost/beast/ssl.hpp>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {

void Run(const std::string& command) {
    // std::system returns the shell's status, and any nonzero status throws, so a failed
    // certificate step stops MakeTestCertificates. Error output is discarded so openssl's progress
    // text stays out of test output.
    if (std::system((command + " 2>/dev/null").c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

std::string Quoted(const std::filesystem::path& path) {
    // Single quotes keep a path with spaces as one shell word.
    return "'" + path.string() + "'";
}

} // namespace

TestCertificates MakeTestCertificates(const std::filesystem::path& folder) {
    const TestCertificates made{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
    const std::filesystem::path caKey = folder / "ca.key";
    const std::filesystem::path request = folder / "server.csr";
    const std::filesystem::path extensions = folder / "server.ext";
    std::ofstream(extensions) << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
    // Each certificate gets a fresh P-256 key, written unencrypted (-nodes) so the server loads it
    // without a passphrase.
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // The CA certificate and its key must exist before the last step signs the server request with
    // them.
    Run("openssl req -x509" + key + " -keyout " + Quoted(caKey) + " -out " + Quoted(made.caFile) +
        " -days 1 -subj '/CN=Sorvane test CA'");
    Run("openssl req" + key + " -keyout " + Quoted(made.serverKey) + " -out " + Quoted(request) +
        " -subj '/CN=127.0.0.1'");
    // -CAcreateserial writes a serial file beside the CA in folder.
    Run("openssl x509 -req -in " + Quoted(request) + " -CA " + Quoted(made.caFile) + " -CAkey " +
        Quoted(caKey) + " -CAcreateserial -days 1 -extfile " + Quoted(extensions) + " -out " +
        Quoted(made.serverCertificate));
    return made;
}

struct TlsReceiver::Server {
    struct Connection : std::enable_shared_from_this<Connection> {
        Connection(tcp::socket socket, ssl::context& tls, TlsReceiver& owner)
            : stream(std::move(socket), tls), owner(owner) {}

        void Start() {
            // When the handshake fails, the handler does nothing. The last shared_ptr copy is then
            // dropped and the connection is destroyed. The captured self keeps it alive while any
            // operation is pending.
            stream.async_handshake(ssl::stream_base::server,
                                   [self = shared_from_this()](beast::error_code code) {
                                       if (!code) {
                                           self->Read();
                                       }
                                   });
        }

        void Read() {
            http::async_read(stream, buffer, request,
                             [self = shared_from_this()](beast::error_code code, std::size_t) {
                                 if (!code) {
                                     self->Answer();
                                 }
                             });
        }

        void Answer() {
            // This runs on the server thread, and Keep locks m_mutex so that Targets may read at
            // the same time.
            owner.Keep(std::string(request.target()));
            response = {http::status::ok, request.version()};
            // Connection: close, since each connection reads only one request.
            response.keep_alive(false);
            // Sets Content-Length to 0 for the empty body.
            response.prepare_payload();
            http::async_write(stream, response,
                              [self = shared_from_this()](beast::error_code, std::size_t) {
                                  // Write errors are ignored and the shutdown is tried anyway. The
                                  // inner handler holds self until the shutdown completes.
                                  self->stream.async_shutdown([self](beast::error_code) {});
                              });
        }

        ssl::stream<beast::tcp_stream> stream;
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        http::response<http::empty_body> response;
        TlsReceiver& owner;
    };

    Server(const TestCertificates& certificates, TlsReceiver& owner)
        : acceptor(context, tcp::endpoint(net::ip::address_v4::loopback(), 0)), owner(owner) {
        // Both loads throw if a file is missing or does not parse, so the receiver is never built
        // without its certificate.
        tls.use_certificate_chain_file(certificates.serverCertificate.string());
        tls.use_private_key_file(certificates.serverKey.string(), ssl::context::pem);
    }

    void Accept() {
        acceptor.async_accept([this](beast::error_code code, tcp::socket socket) {
            // On an accept error no further accept is started, which ends the loop.
            if (code) {
                return;
            }
            // Only the shared_ptr copies held by its handlers own the connection.
            std::make_shared<Connection>(std::move(socket), tls, owner)->Start();
            Accept();
        });
    }

    net::io_context context;
    ssl::context tls{ssl::context::tls_server};
    tcp::acceptor acceptor;
    TlsReceiver& owner;
};

TlsReceiver::TlsReceiver(const TestCertificates& certificates)
    : m_server(std::make_unique<Server>(certificates, *this)) {
    // The port is read before the thread starts, so Url works as soon as the constructor returns.
    m_port = m_server->acceptor.local_endpoint().port();
    // The accept is queued before run() is called. With no pending work, run() would return at
    // once.
    m_server->Accept();
    m_thread = std::thread([this] { m_server->context.run(); });
}

TlsReceiver::~TlsReceiver() {
    // stop() makes run() return without running the handlers still pending. The join must finish
    // before m_server is destroyed.
    m_server->context.stop();
    m_thread.join();
}

std::string TlsReceiver::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> TlsReceiver::Targets() const {
    const std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock, so the caller can iterate over it without holding the
    // mutex.
    return m_targets;
}

void TlsReceiver::Keep(std::string target) {
    const std::lock_guard lock(m_mutex);
    m_targets.push_back(std::move(target));
}
