/*
 * Tests MetricsServer in process over loopback against stalled, crowding, pipelining and lingering
 * clients, and tests ExportPublisher serving what it was last given. A Rig starts a server on a
 * port the system picks, with an echo handler, so each answer's body names its own request. Status
 * and StatusOnceFree make ordinary requests through LoopbackRequest. RawConnection sends partial,
 * pipelined or silent byte streams and waits for the server to close. Most tests end by checking
 * that a normal request still gets 200, or, after Stop, that nothing accepts on the port any more.
 */
#include "export/MetricsServer.h"
#include "LoopbackHttp.h"
#include "RawConnection.h"
#include "export/ExportPublisher.h"
#include "export/PrometheusText.h"
#include "export/SensorTree.h"
#include "support/SampleSnapshot.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPromptly = 5s; // a guard against hanging, not a measure
// The per-request wait in milliseconds, given both to LoopbackRequest and to RawConnection's
// receives.
constexpr int kAnswerTimeoutMs = 5'000;

// Answers every GET or HEAD with 200 and "<method> <target>" as the body.
HttpResponse Echo(std::string_view method, std::string_view target) {
    // For GET /a the body is "GET /a", 6 bytes, which the pipelining test reads back as that
    // response's Content-Length.
    return {200, "text/plain", std::string(method) + " " + std::string(target), {}};
}

// A server on a loopback port of the system's choosing.
struct Rig {
    // Port 0 lets the system choose, and server.Port() reads the choice back. A failed Start is
    // recorded in started and error rather than asserted, so each test reports it with
    // ASSERT_TRUE(rig.started) << rig.error.
    explicit Rig(ServerLimits limits = {}) : server(limits) {
        started = server.Start({"127.0.0.1", 0}, Echo, error);
    }

    MetricsServer server;
    std::string error;
    bool started = false;
};

// Gives 0 when no whole response came within kAnswerTimeoutMs, so a refused or dropped connection
// never equals a real status.
int Status(std::uint16_t port) {
    std::string error;
    const auto reply = LoopbackRequest(port, "GET", "/", error, kAnswerTimeoutMs);
    return reply ? reply->status : 0;
}

// Scrapes until a 200 comes or the deadline passes; the server notices gone clients on its own
// time.
int StatusOnceFree(std::uint16_t port) {
    // Polls every 20 ms. When the deadline passes, the last status seen is returned, so a failing
    // test shows what it actually got.
    const Clock::time_point deadline = Clock::now() + kPromptly;
    int status = Status(port);
    while (status != 200 && Clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        status = Status(port);
    }
    return status;
}

// With a 200 ms request timeout, each of three incomplete requests must get no bytes back and be
// closed within kAnswerTimeoutMs. The short-body case announces 10 bytes but sends 3.
TEST(MetricsServerTest, ARequestThatStallsIsClosedAtTheRequestTimeout) {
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
        EXPECT_EQ(connection.ReceiveUntilClosed(kAnswerTimeoutMs, closed), "");
        EXPECT_TRUE(closed);
    }
    // The timeouts closed only those connections: a fresh request still gets 200.
    EXPECT_EQ(Status(rig.server.Port()), 200);
}

TEST(MetricsServerTest, BeyondTheConnectionCapClientsAreTurnedAwayUntilOneLeaves) {
    ServerLimits limits;
    limits.maxConnections = 3;
    // A 60 s request timeout keeps the server from closing the three held idle connections during
    // the test, so only the cap can turn the fourth client away.
    limits.requestTimeoutMs = 60'000;
    Rig rig(limits);
    ASSERT_TRUE(rig.started) << rig.error;
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < limits.maxConnections; ++i) {
        held.push_back(std::make_unique<RawConnection>(rig.server.Port()));
        ASSERT_TRUE(held.back()->Connected());
    }
    // The fourth client may be closed without a word or be answered 503 and then closed; the
    // expectation accepts either.
    RawConnection beyond(rig.server.Port());
    beyond.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    bool closed = false;
    const std::string answer = beyond.ReceiveUntilClosed(kAnswerTimeoutMs, closed);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(answer.empty() || answer.starts_with("HTTP/1.1 503 ")) << answer;

    // Dropping one held connection frees a slot, but the server notices the close in its own time,
    // hence the polling request.
    held.pop_back();
    EXPECT_EQ(StatusOnceFree(rig.server.Port()), 200);
}

TEST(MetricsServerTest, PipelinedRequestsOnAKeptAliveConnectionAreAnsweredInOrder) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    RawConnection connection(rig.server.Port());
    // Three requests go out in one write and only the last asks to close, so all three are parsed
    // from the same received bytes and must be answered in order before the close.
    ASSERT_TRUE(connection.Send("GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                                "HEAD /b HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                                "GET /c HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    bool closed = false;
    const std::string answers = connection.ReceiveUntilClosed(kAnswerTimeoutMs, closed);
    EXPECT_TRUE(closed);

    // HEAD: the length of the body a GET would get, and no body.
    const std::regex response(
        "HTTP/1\\.1 200 OK\r\n(?:[^\r\n]+\r\n)*?Content-Length: (\\d+)\r\n(?:[^\r\n]+\r\n)*\r\n");
    // The regex matches one status line and header block, capturing Content-Length; the lazy group
    // lets other fields come before it. Checking position 0 keeps each match anchored at the start
    // of what remains.
    std::vector<std::string> lengths;
    std::vector<std::string> bodies;
    std::string rest = answers;
    std::smatch match;
    while (std::regex_search(rest, match, response) && match.position(0) == 0) {
        lengths.push_back(match[1]);
        rest = match.suffix();
        // The second response answers the HEAD, so its body is taken as empty even though it
        // announces 7, the length of "HEAD /b" that a GET would get. The other two responses
        // consume exactly their announced length.
        const std::size_t length = bodies.size() == 1 ? 0 : std::stoul(match[1]);
        bodies.push_back(rest.substr(0, length));
        rest.erase(0, length);
    }
    EXPECT_EQ(lengths, (std::vector<std::string>{"6", "7", "6"})) << answers;
    EXPECT_EQ(bodies, (std::vector<std::string>{"GET /a", "", "GET /c"})) << answers;
    // Nothing may trail the third response: no body bytes after the HEAD answer and no fourth
    // answer.
    EXPECT_EQ(rest, "");
}

// Ten clients each send an unfinished request line and keep their connections open while Stop must
// return within kPromptly.
TEST(MetricsServerTest, StopIsPromptWithClientsHoldingConnections) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    const std::uint16_t port = rig.server.Port();
    std::vector<std::unique_ptr<RawConnection>> clients;
    for (int i = 0; i < 10; ++i) {
        clients.push_back(std::make_unique<RawConnection>(port));
        clients.back()->Send("GET /metrics HTTP/1.1\r\n");
    }
    // A request still succeeds with the ten half requests pending, so the server is serving when
    // Stop begins.
    ASSERT_EQ(Status(port), 200);
    // Stop runs on another thread so that wait_for can bound how long it takes.
    auto stopped = std::async(std::launch::async, [&] { rig.server.Stop(); });
    ASSERT_EQ(stopped.wait_for(kPromptly), std::future_status::ready);
    // After Stop, every held connection must have been closed by the server, and the port must no
    // longer accept.
    for (const auto& client : clients) {
        bool closed = false;
        client->ReceiveUntilClosed(kAnswerTimeoutMs, closed);
        EXPECT_TRUE(closed);
    }
    EXPECT_FALSE(RawConnection(port).Connected());
}

// Binding the port the first rig holds must fail with an error naming host:port, and the first
// server must go on answering.
TEST(MetricsServerTest, ASecondServerOnTheSamePortFailsNamingTheAddress) {
    Rig first;
    ASSERT_TRUE(first.started) << first.error;
    MetricsServer second;
    std::string error;
    EXPECT_FALSE(second.Start({"127.0.0.1", first.server.Port()}, Echo, error));
    EXPECT_EQ(error,
              "127.0.0.1:" + std::to_string(first.server.Port()) + ": address already in use");
    EXPECT_EQ(Status(first.server.Port()), 200);
}

// Before any Publish, both routes answer 503. After each Publish, they return exactly what
// PrometheusText and SensorTreeJson make of that snapshot, with "lab-07" passed to both publisher
// and tree.
TEST(ExportPublisherServingTest, ServesTheLastSnapshotPublishedAndNothingBeforeTheFirst) {
    ExportPublisher publisher({"127.0.0.1:0", ""}, "lab-07");
    std::string error;
    ASSERT_TRUE(publisher.Start(error)) << error;
    const std::uint16_t port = publisher.Port();
    ASSERT_NE(port, 0);

    for (const char* target : {"/metrics", "/data.json"}) {
        SCOPED_TRACE(target);
        const auto reply = LoopbackRequest(port, "GET", target, error);
        ASSERT_TRUE(reply) << error;
        EXPECT_EQ(reply->status, 503);
    }
    MetricsSnapshot snapshot = SampleSnapshot();
    // Publishing twice, with ticksRead 10 and then 11, shows that the served bodies follow the
    // latest snapshot rather than the first one.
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
