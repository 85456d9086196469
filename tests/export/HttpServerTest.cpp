/*
 * Drives HttpServer through real loopback sockets to check its limits and HTTP handling: request
 * timeouts, which connection is closed at the connection cap, gzip negotiation, pipelining,
 * 100-continue, the Host-field gate and Stop. Each test builds a Rig, which starts a server on a
 * system-chosen port with a handler, usually Echo, whose body "<method> <target>" shows which
 * request was answered. RawConnection sends bytes exactly as written, to probe framing and closes,
 * while LoopbackRequest and Status make whole requests. The last test checks that ExportPublisher
 * answers 503 until its first Publish and then serves the latest snapshot.
 */
#include "export/HttpServer.h"
#include "LoopbackHttp.h"
#include "RawConnection.h"
#include "SecurityFieldLines.h"
#include "export/ExportPublisher.h"
#include "export/PrometheusText.h"
#include "export/SensorTree.h"
#include "platform/HostName.h"
#include "support/SampleSnapshot.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPromptly = 5s; // a guard against hanging, not a measure
// How long, in milliseconds, the helpers wait for an answer or a close before giving up; it is
// passed to both RawConnection and LoopbackRequest.
constexpr int kAnswerTimeoutMs = 5'000;

// Answers every GET or HEAD with 200 and "<method> <target>" as the body.
HttpResponse Echo(const HttpRequest& request) {
    return {200, "text/plain", std::string(request.method) + " " + std::string(request.target), {}};
}

// A server on a loopback port of the system's choosing.
struct Rig {
    // Starting in the constructor leaves each test only to check started; when Start fails it
    // fills error, which the ASSERTs print. Port 0 lets the system choose, and server.Port() reads
    // the choice back.
    explicit Rig(ServerLimits limits = {}, ListenAddress address = {"127.0.0.1", 0},
                 HttpServer::Handler handler = Echo)
        : server(limits) {
        started = server.Start(address, std::move(handler), error);
    }

    HttpServer server;
    std::string error;
    bool started = false;
};

// 0 stands for no reply within the timeout or a failed request, so an expected 200 also shows that
// the server still answers on a fresh connection.
int Status(std::uint16_t port) {
    std::string error;
    const auto reply = LoopbackRequest(port, "GET", "/", error, kAnswerTimeoutMs);
    return reply ? reply->status : 0;
}

// Each of the three stalls must end in a silent close once 200 ms pass, and the final Status shows
// that these closes left the server serving.
TEST(HttpServerTest, ARequestThatStallsIsClosedAtTheRequestTimeout) {
    ServerLimits limits;
    limits.requestTimeoutMs = 200;
    Rig rig(limits);
    ASSERT_TRUE(rig.started) << rig.error;
    const std::string halves[] = {
        "",                                             // connected, nothing sent
        "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n", // header unfinished
        "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\nabc", // body short
    };
    for (const std::string& half : halves) {
        SCOPED_TRACE(half);
        RawConnection connection(rig.server.Port());
        ASSERT_TRUE(connection.Send(half));
        bool closed = false;
        // An empty result means the server closes without writing any error response first.
        EXPECT_EQ(connection.ReceiveUntilClosed(kAnswerTimeoutMs, closed), "");
        EXPECT_TRUE(closed);
    }
    EXPECT_EQ(Status(rig.server.Port()), 200);
}

// Whether the server has closed the connection: it says so within `timeoutMs`.
bool ClosedByServer(RawConnection& connection, int timeoutMs) {
    bool closed = false;
    connection.ReceiveUntilClosed(timeoutMs, closed);
    return closed;
}

TEST(HttpServerTest, AtTheConnectionCapTheLongestWaitingConnectionMakesRoom) {
    constexpr int kStillOpenMs = 200; // long enough to see a close the server has made
    ServerLimits limits;
    limits.maxConnections = 4;
    limits.requestTimeoutMs = 60'000;
    Rig rig(limits);
    ASSERT_TRUE(rig.started) << rig.error;
    const std::uint16_t port = rig.server.Port();
    // Reads until the echoed body arrives, so the whole answer is in before the next step begins.
    const auto answer = [](RawConnection& connection, const std::string& target) {
        connection.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        return connection.ReceiveUntil("GET " + target, kAnswerTimeoutMs);
    };
    // Connections are taken in the order they open, so once the last has its answer the server
    // holds them all. The first to open has its answer last: it has waited the shortest time.
    RawConnection answered(port);
    RawConnection silent(port);
    RawConnection half(port);
    ASSERT_TRUE(half.Send("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    RawConnection probe(port);
    ASSERT_TRUE(answer(probe, "/probe").starts_with("HTTP/1.1 200"));
    ASSERT_TRUE(answer(answered, "/kept").starts_with("HTTP/1.1 200"));
    ASSERT_FALSE(ClosedByServer(silent, kStillOpenMs)) << "closed before the cap was reached";

    // Each newcomer is answered; the one that has waited longest for its client gives way.
    RawConnection* const givesWay[] = {&silent, &half, &probe, &answered};
    std::vector<std::unique_ptr<RawConnection>> newcomers;
    for (RawConnection* oldest : givesWay) {
        newcomers.push_back(std::make_unique<RawConnection>(port));
        EXPECT_TRUE(answer(*newcomers.back(), "/new").starts_with("HTTP/1.1 200"));
        // The close comes from the server, so ReceiveUntilClosed sees it well inside the timeout.
        EXPECT_TRUE(ClosedByServer(*oldest, kAnswerTimeoutMs));
    }
    // By now the four newcomers alone fill the cap of 4, so none of them may have been closed.
    for (const auto& newcomer : newcomers) {
        EXPECT_FALSE(ClosedByServer(*newcomer, kStillOpenMs)) << "a newer connection gave way";
    }
}

// The worker busy while a newcomer arrives and the kept-alive connection that has been idle
// longest sends its next request: that request has come in, so its connection is not the one
// that makes room at the cap, and it is answered.
TEST(HttpServerTest, AtTheConnectionCapARequestThatHasComeInKeepsItsConnection) {
    std::promise<void> busy;
    std::promise<void> release;
    // A shared_future lets the handler lambda hold its own copy and wait on it from the server's
    // thread.
    const std::shared_future<void> released = release.get_future().share();
    // For /busy the handler signals busy and then blocks for up to kPromptly until release, which
    // keeps one worker occupied while the cap of 3 is full.
    const auto handler = [&busy, released](const HttpRequest& request) {
        if (request.target == "/busy") {
            busy.set_value();
            released.wait_for(kPromptly);
        }
        return Echo(request);
    };
    ServerLimits limits;
    limits.maxConnections = 3;
    limits.requestTimeoutMs = 60'000;
    Rig rig(limits, {"127.0.0.1", 0}, handler);
    ASSERT_TRUE(rig.started) << rig.error;
    const std::uint16_t port = rig.server.Port();
    const auto request = [](RawConnection& connection, const std::string& target) {
        return connection.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    };
    // Taken in this order, the kept-alive connection waits longest once it has its answer.
    RawConnection kept(port);
    ASSERT_TRUE(request(kept, "/first"));
    ASSERT_TRUE(kept.ReceiveUntil("GET /first", kAnswerTimeoutMs).starts_with("HTTP/1.1 200"));
    RawConnection silent(port);
    RawConnection worker(port);
    ASSERT_TRUE(request(worker, "/busy"));
    // Waiting for busy makes sure the worker holds /busy before the newcomer becomes the fourth
    // connection.
    ASSERT_EQ(busy.get_future().wait_for(kPromptly), std::future_status::ready);

    RawConnection newcomer(port);
    ASSERT_TRUE(request(kept, "/second"));
    // The release comes only after /second is sent. So once the worker is free, kept already has a
    // request in, and silent is the connection expected to close.
    release.set_value();
    EXPECT_TRUE(kept.ReceiveUntil("GET /second", kAnswerTimeoutMs).starts_with("HTTP/1.1 200"));
    EXPECT_TRUE(ClosedByServer(silent, kAnswerTimeoutMs));
    ASSERT_TRUE(request(newcomer, "/new"));
    EXPECT_TRUE(newcomer.ReceiveUntil("GET /new", kAnswerTimeoutMs).starts_with("HTTP/1.1 200"));
}

// gzip is taken when named, or else matched by "*", with a weight above zero; a weight is zero
// as "0" with up to three decimals, all zero.
TEST(HttpServerTest, GzipIsTakenUnlessAcceptEncodingWeighsItZero) {
    struct EncodingCase {
        const char* acceptEncoding; // null: no such field
        bool gzip;
    };
    // A named gzip weight beats "*" in either order. "0." counts as zero but "0.001" does not, and
    // names and the q are matched whatever their case.
    const EncodingCase cases[] = {
        {nullptr, false},
        {"gzip", true},
        {"br, gzip;q=0.8, deflate", true},
        {"GZip;Q=1.000", true},
        {"gzip;q=0.001", true},
        {"gzip;q=0", false},
        {"gzip;q=0.", false},
        {"gzip;q=0.0", false},
        {"gzip; q=0.00", false},
        {"gzip;Q=0.000", false},
        {"deflate, br", false},
        {"identity", false},
        {"*", true},
        {"*;q=0", false},
        {"*, gzip;q=0.0", false},
        {"gzip;q=0, *", false},
    };
    // The body reports request.acceptsGzip, so each case reads the server's decision without
    // having to decode compressed output.
    const auto handler = [](const HttpRequest& request) {
        return HttpResponse{200, "text/plain", request.acceptsGzip ? "gzip" : "identity", {}};
    };
    Rig rig({}, {"127.0.0.1", 0}, handler);
    ASSERT_TRUE(rig.started) << rig.error;
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.acceptEncoding ? c.acceptEncoding : "(none)");
        RequestFields fields;
        if (c.acceptEncoding != nullptr) {
            // The field is left out entirely for the null case, which checks the default with no
            // Accept-Encoding at all.
            fields["Accept-Encoding"] = c.acceptEncoding;
        }
        std::string error;
        const auto reply =
            LoopbackRequest(rig.server.Port(), "GET", "/", error, kAnswerTimeoutMs, fields);
        ASSERT_TRUE(reply) << error;
        EXPECT_EQ(reply->body, c.gzip ? "gzip" : "identity");
    }
}

TEST(HttpServerTest, PipelinedRequestsOnAKeptAliveConnectionAreAnsweredInOrder) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    RawConnection connection(rig.server.Port());
    // All three requests go out in one send. The third asks for a close, so ReceiveUntilClosed
    // ends after its answer.
    ASSERT_TRUE(connection.Send("GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                                "HEAD /b HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                                "GET /c HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    bool closed = false;
    const std::string answers = connection.ReceiveUntilClosed(kAnswerTimeoutMs, closed);
    EXPECT_TRUE(closed);

    // HEAD: the length of the body a GET would get, and no body.
    const std::regex response(
        "HTTP/1\\.1 200 OK\r\n(?:[^\r\n]+\r\n)*?Content-Length: (\\d+)\r\n(?:[^\r\n]+\r\n)*\r\n");
    std::vector<std::string> lengths;
    std::vector<std::string> bodies;
    auto at = answers.cbegin();
    std::smatch match;
    while (std::regex_search(at, answers.cend(), match, response,
                             std::regex_constants::match_continuous)) {
        lengths.push_back(match[1]);
        at = match[0].second;
        // The second response answers HEAD, so it has no body even though its Content-Length is 7
        // ("HEAD /b"); reading 7 bytes here would eat the start of the third response.
        const auto length = bodies.size() == 1 ? 0 : std::stol(match[1]);
        // The clamp keeps a short answer from moving the iterator past the end of the received
        // text.
        const auto bodyEnd = at + std::min<std::ptrdiff_t>(length, answers.cend() - at);
        bodies.emplace_back(at, bodyEnd);
        at = bodyEnd;
    }
    // The expected lengths are those of the echoes "GET /a", "HEAD /b" and "GET /c", which are 6,
    // 7 and 6.
    EXPECT_EQ(lengths, (std::vector<std::string>{"6", "7", "6"})) << answers;
    EXPECT_EQ(bodies, (std::vector<std::string>{"GET /a", "", "GET /c"})) << answers;
    EXPECT_EQ(std::string(at, answers.cend()), "");
}

TEST(HttpServerTest, AClientThatExpectsContinueGetsItBeforeSendingItsBody) {
    struct ContinueCase {
        std::string header;
        std::string interim; // what comes before the body is sent
        std::string body;
        std::string status; // the final response's status line
        std::string answer; // and its body
    };
    const std::string host = "Host: 127.0.0.1\r\nConnection: close\r\n";
    const ContinueCase cases[] = {
        {"POST /in HTTP/1.1\r\n" + host + "Expect: 100-continue\r\nContent-Length: 5\r\n\r\n",
         "HTTP/1.1 100 Continue\r\n\r\n", "hello", "HTTP/1.1 200 OK\r\n", "POST /in"},
        {"PUT /in HTTP/1.1\r\n" + host +
             "Expect: 100-Continue\r\nTransfer-Encoding: chunked\r\n\r\n",
         "HTTP/1.1 100 Continue\r\n\r\n", "5\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 200 OK\r\n",
         "PUT /in"},
        // No body to wait for, or a client too old to know the interim answer: none.
        {"GET /in HTTP/1.1\r\n" + host + "Expect: 100-continue\r\n\r\n", "", "",
         "HTTP/1.1 200 OK\r\n", "GET /in"},
        {"POST /in HTTP/1.0\r\n" + host + "Expect: 100-continue\r\nContent-Length: 5\r\n\r\n", "",
         "hello", "HTTP/1.0 200 OK\r\n", "POST /in"},
    };
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    for (const ContinueCase& c : cases) {
        SCOPED_TRACE(c.header);
        RawConnection connection(rig.server.Port());
        ASSERT_TRUE(connection.Send(c.header));
        // The interim reply is read before any body is sent, which proves the server asks for the
        // body instead of waiting for it; it must match exactly, blank line included.
        if (!c.interim.empty()) {
            EXPECT_EQ(connection.ReceiveUntil("\r\n\r\n", kAnswerTimeoutMs), c.interim);
        }
        ASSERT_TRUE(connection.Send(c.body));
        bool closed = false;
        const std::string answer = connection.ReceiveUntilClosed(kAnswerTimeoutMs, closed);
        EXPECT_TRUE(answer.starts_with(c.status)) << answer;
        // The echo has to follow the header's blank line and end the stream, so nothing may be
        // written after the handler's body.
        EXPECT_TRUE(answer.ends_with("\r\n\r\n" + c.answer)) << answer;
    }
}

TEST(HttpServerTest, AHostFieldNamesTheLoopbackOrTheListenHost) {
    struct HostCase {
        std::string_view value;
        bool loopback;
    };
    const HostCase cases[] = {
        {"localhost", true},
        {"LocalHost:9310", true},
        {"127.0.0.1", true},
        {"127.0.0.1:9310", true},
        {"127.200.3.4:1", true},
        {"[::1]", true},
        {"[::1]:9310", true},
        {"[::ffff:127.0.0.1]:9310", true},
        {"board-7.lab", true}, // the listen host
        {"BOARD-7.LAB:80", true},
        {"localhost:", true}, // an empty port is allowed
        {"", false},
        {"attacker.example", false},
        {"attacker.example:9310", false},
        {"localhost.attacker.example", false},
        {"127.0.0.1.attacker.example", false},
        {"localhost:9310@attacker.example", false},
        {"localhost:http", false},
        {"192.168.1.20:9310", false},
        {"0.0.0.0:9310", false},
        {"[::2]:9310", false},
        {"::1", false},         // an IPv6 address needs its brackets
        {"[127.0.0.1]", false}, // and only an IPv6 address has them
        {"[::1", false},
        {"[::1]x", false},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(NamesLoopbackHost(c.value, "board-7.lab"), c.loopback);
    }
    EXPECT_FALSE(NamesLoopbackHost("", "")) << "no host names nothing";
}

TEST(HttpServerTest, OnLoopbackARequestForAnotherHostIsMisdirectedWhateverItsTarget) {
    struct GateCase {
        std::string request;
        std::string status; // the status line's start
    };
    const std::string close = "Connection: close\r\n\r\n";
    // A foreign Host gets 421 whatever the target or method, and so does a second Host field that
    // is foreign. HTTP/1.0 with no Host is let through.
    const GateCase cases[] = {
        {"GET /metrics HTTP/1.1\r\nHost: localhost:9310\r\n" + close, "HTTP/1.1 200 "},
        {"GET /metrics HTTP/1.0\r\n" + close, "HTTP/1.0 200 "}, // no Host: no browser
        {"GET /metrics HTTP/1.1\r\nHost: rebound.example:9310\r\n" + close, "HTTP/1.1 421 "},
        {"GET / HTTP/1.1\r\nHost: rebound.example\r\n" + close, "HTTP/1.1 421 "},
        {"GET /no/such/page HTTP/1.1\r\nHost: rebound.example\r\n" + close, "HTTP/1.1 421 "},
        {"POST / HTTP/1.1\r\nHost: rebound.example\r\nContent-Length: 0\r\n" + close,
         "HTTP/1.1 421 "},
        {"GET /metrics HTTP/1.1\r\nHost: localhost\r\nHost: rebound.example\r\n" + close,
         "HTTP/1.1 421 "},
    };
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    EXPECT_TRUE(rig.server.LoopbackOnly());
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.request);
        RawConnection connection(rig.server.Port());
        ASSERT_TRUE(connection.Send(c.request));
        bool closed = false;
        const std::string answer = connection.ReceiveUntilClosed(kAnswerTimeoutMs, closed);
        EXPECT_TRUE(answer.starts_with(c.status)) << answer;
        // The same helper checks both the 200 answers and the 421 answers for the security header
        // lines.
        ExpectSecurityFieldLines(answer);
    }
    // HEAD of a misdirected request: the header alone.
    RawConnection head(rig.server.Port());
    ASSERT_TRUE(head.Send("HEAD /metrics HTTP/1.1\r\nHost: rebound.example\r\n" + close));
    bool closed = false;
    const std::string answer = head.ReceiveUntilClosed(kAnswerTimeoutMs, closed);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 421 ")) << answer;
    EXPECT_TRUE(answer.ends_with("\r\n\r\n")) << answer;
}

// Whether this computer has the IPv6 loopback address.
bool HasIpv6Loopback() {
    // A throwaway server started on ::1 with port 0 serves as the test for the address; it goes
    // out of scope on return.
    HttpServer probe;
    std::string error;
    return probe.Start({"::1", 0}, Echo, error);
}

TEST(HttpServerTest, LocalhostIsServedOnBothLoopbackAddressesOnOnePort) {
    if (!HasIpv6Loopback()) {
        GTEST_SKIP() << "no IPv6 loopback address on this computer";
    }
    // "localhost" resolves to both loopback addresses. The loop below connects over each one to
    // show that a single port serves both.
    Rig rig({}, {"localhost", 0});
    ASSERT_TRUE(rig.started) << rig.error;
    EXPECT_TRUE(rig.server.LoopbackOnly());
    for (const auto address : {RawConnection::Loopback::V4, RawConnection::Loopback::V6}) {
        SCOPED_TRACE(address == RawConnection::Loopback::V4 ? "127.0.0.1" : "::1");
        RawConnection connection(rig.server.Port(), address);
        ASSERT_TRUE(connection.Connected());
        ASSERT_TRUE(
            connection.Send("GET /both HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n"));
        bool closed = false;
        const std::string answer = connection.ReceiveUntilClosed(kAnswerTimeoutMs, closed);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer;
        EXPECT_TRUE(answer.ends_with("GET /both")) << answer;
    }
}

// This computer's name when every address it has is a loopback one (as a Debian hosts file
// makes it), else empty: a test server never listens beyond loopback.
std::string LoopbackHostName() {
    const std::string name = HostName();
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // With no name, or a name that cannot be resolved, the result is empty and the test that uses
    // it skips.
    if (name.empty() || getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) {
        return {};
    }
    bool loopback = true;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        // Both casts are made, but only the one matching ai_family is ever read.
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
        loopback = loopback && (entry->ai_family == AF_INET
                                    ? (ntohl(v4->sin_addr.s_addr) >> 24) == IN_LOOPBACKNET
                                    : IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr));
    }
    freeaddrinfo(found);
    return loopback ? name : std::string();
}

TEST(HttpServerTest, ListeningOnALoopbackNameItAnswersToThatName) {
    const std::string name = LoopbackHostName();
    if (name.empty()) {
        GTEST_SKIP() << "this computer's name is not a loopback name";
    }
    Rig rig({}, {name, 0});
    ASSERT_TRUE(rig.started) << rig.error;
    ASSERT_TRUE(rig.server.LoopbackOnly());
    // The name with the real port is accepted, and a foreign name gets 421. This shows that the
    // listen name is added to the loopback names the server answers to.
    const std::pair<std::string, std::string> cases[] = {
        {name + ":" + std::to_string(rig.server.Port()), "HTTP/1.1 200 "},
        {"rebound.example", "HTTP/1.1 421 "},
    };
    for (const auto& [host, status] : cases) {
        SCOPED_TRACE(host);
        RawConnection connection(rig.server.Port());
        ASSERT_TRUE(
            connection.Send("GET / HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n"));
        bool closed = false;
        EXPECT_TRUE(connection.ReceiveUntilClosed(kAnswerTimeoutMs, closed).starts_with(status));
    }
}

TEST(HttpServerTest, StopIsPromptWithClientsHoldingConnections) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    const std::uint16_t port = rig.server.Port();
    std::vector<std::unique_ptr<RawConnection>> clients;
    // Each client sends only an unfinished request line, so ten connections with partial requests
    // are open when Stop runs.
    for (int i = 0; i < 10; ++i) {
        clients.push_back(std::make_unique<RawConnection>(port));
        clients.back()->Send("GET /metrics HTTP/1.1\r\n");
    }
    // A full request still gets its 200 while the ten partial connections are held open.
    ASSERT_EQ(Status(port), 200);
    // Stop runs on another thread, so a hang makes wait_for fail the test instead of blocking it.
    auto stopped = std::async(std::launch::async, [&] { rig.server.Stop(); });
    ASSERT_EQ(stopped.wait_for(kPromptly), std::future_status::ready);
    for (const auto& client : clients) {
        bool closed = false;
        client->ReceiveUntilClosed(kAnswerTimeoutMs, closed);
        EXPECT_TRUE(closed);
    }
    // Once stopped, nothing listens on the port.
    EXPECT_FALSE(RawConnection(port).Connected());
}

TEST(HttpServerTest, ASecondServerOnTheSamePortFailsNamingTheAddress) {
    Rig first;
    ASSERT_TRUE(first.started) << first.error;
    HttpServer second;
    std::string error;
    EXPECT_FALSE(second.Start({"127.0.0.1", first.server.Port()}, Echo, error));
    // The error names the address and port, followed by the system's message.
    EXPECT_EQ(error,
              "127.0.0.1:" + std::to_string(first.server.Port()) + ": address already in use");
    EXPECT_EQ(Status(first.server.Port()), 200);
}

TEST(ExportPublisherServingTest, ServesTheLastSnapshotPublishedAndNothingBeforeTheFirst) {
    // "lab-07" is passed again to SensorTreeJson below, so the tree is expected to carry the name
    // given to the publisher.
    ExportPublisher publisher({"127.0.0.1:0", ""}, "lab-07");
    std::string error;
    ASSERT_TRUE(publisher.Start(error)) << error;
    const std::uint16_t port = publisher.Port();
    ASSERT_NE(port, 0);

    // Before any Publish, both endpoints answer 503.
    for (const char* target : {"/metrics", "/data.json"}) {
        SCOPED_TRACE(target);
        const auto reply = LoopbackRequest(port, "GET", target, error);
        ASSERT_TRUE(reply) << error;
        EXPECT_EQ(reply->status, 503);
    }
    PublishedState snapshot = SampleSnapshot();
    // Two publishes with different ticksRead show that each request serves the latest snapshot and
    // not the first one.
    for (const std::int64_t ticks : {10, 11}) {
        SCOPED_TRACE(ticks);
        snapshot.ticksRead = ticks;
        publisher.Publish(snapshot, kSampleLastRead);
        const auto metrics = LoopbackRequest(port, "GET", "/metrics", error);
        ASSERT_TRUE(metrics) << error;
        EXPECT_EQ(metrics->body, PrometheusText(snapshot));
        const auto tree = LoopbackRequest(port, "GET", "/data.json", error);
        ASSERT_TRUE(tree) << error;
        EXPECT_EQ(tree->body, SensorTreeJson(snapshot, "lab-07"));
    }
    publisher.Stop();
    EXPECT_FALSE(RawConnection(port).Connected());
}

} // namespace
