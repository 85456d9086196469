/*
 * Drives a sorvanectl serve child process end to end over loopback: its /metrics exposition, its
 * /data.json sensor tree and its routes. It also covers its answers to malformed, vanishing,
 * stalled and crowding clients, its exit on SIGINT and SIGTERM, its rereading of settings on
 * SIGHUP, and how it reports an address or directory it cannot use. Most tests start a fresh
 * ServeProcess in a TempFolder, talk to it through LoopbackRequest or RawConnection, and parse
 * metrics with ReadExposition so samples can be looked up by name and labels.
 */
#include "HostProbes.h"
#include "LoopbackHttp.h"
#include "RawConnection.h"
#include "SecurityFieldLines.h"
#include "ServeProcess.h"
#include "monitor/Readings.h"
#include "platform/HostName.h"
#include "support/ChildProcess.h"
#include "support/Exposition.h"
#include "support/TempFolder.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Bounds not only exits but also the waits for an alarm change and for a log line.
constexpr auto kExitTimeout = 10s;
// In milliseconds, for RawConnection's receives.
constexpr int kAnswerTimeoutMs = 5'000;

// Gives the body on success and the error text otherwise, with status 0 marking the failure; a
// caller that parses the result then parses the error text.
std::string Get(std::uint16_t port, const std::string& target, int& status) {
    std::string error;
    const auto reply = LoopbackRequest(port, "GET", target, error);
    status = reply ? reply->status : 0;
    return reply ? reply->body : error;
}

TEST(ServeTest, MetricsPassPromtoolWithoutErrorsOrLintWarnings) {
    ASSERT_FALSE(FindInPath("promtool").empty())
        << "promtool is missing: install the Debian package prometheus";
    TempFolder directory;
    ServeProcess serve(directory.Path());
    ASSERT_TRUE(serve.Ready()) << serve.Output();

    std::string error;
    auto reply = LoopbackRequest(serve.Port(), "GET", "/metrics", error);
    ASSERT_TRUE(reply) << error;
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->headers["content-type"], "text/plain; version=0.0.4; charset=utf-8");
    WriteWholeFile(directory.Path() / "scrape.prom", reply->body);
    // promtool check metrics is given the scrape file as input. An empty output means no lint
    // warnings as well as no errors.
    ChildProcess promtool("promtool", {"check", "metrics"}, directory.Path() / "promtool.out",
                          directory.Path() / "scrape.prom");
    ASSERT_TRUE(promtool.Started()) << promtool.Output();
    EXPECT_EQ(promtool.WaitForExit(30s), 0) << promtool.Output();
    EXPECT_EQ(promtool.Output(), "");
}

TEST(ServeTest, MetricsCarryTheSimulatedBoard) {
    TempFolder directory;
    ServeProcess serve(directory.Path());
    ASSERT_TRUE(serve.Ready()) << serve.Output();
    int status = 0;
    const Exposition exposition = ReadExposition(Get(serve.Port(), "/metrics", status));
    ASSERT_EQ(status, 200);
    EXPECT_EQ(exposition.errors, std::vector<std::string>{});

    // The simulated board knows every sensor: each one's sample is there.
    const std::vector<std::pair<std::string, std::string>> sensors = {
        {"sorvane_hwmon_temp_celsius", "cpu"}, {"sorvane_hwmon_temp_celsius", "system"},
        {"sorvane_hwmon_in_volts", "cpu"},     {"sorvane_hwmon_in_volts", "memory"},
        {"sorvane_hwmon_in_volts", "12v"},     {"sorvane_hwmon_in_volts", "chipset"},
        {"sorvane_hwmon_fan_rpm", "cpu"},      {"sorvane_hwmon_fan_rpm", "system"},
    };
    // Each listed name and sensor pair must have a sample; only its presence is checked, not its
    // value.
    for (const auto& [name, sensor] : sensors) {
        SCOPED_TRACE(name + " " + sensor);
        EXPECT_TRUE(exposition.Value(name, {{"sensor", sensor}}).has_value());
    }
    std::set<std::pair<std::string, std::string>> alarms;
    for (const ExpositionSample& alarm : exposition.SamplesOf("sorvane_alarm")) {
        alarms.insert({alarm.labels.at("sensor"), alarm.labels.at("kind")});
        // Each alarm sample must be a 0 or 1 flag.
        EXPECT_TRUE(alarm.value == 0 || alarm.value == 1);
    }
    // The set of alarms is compared whole, so a missing or an extra sensor and kind pair fails.
    EXPECT_EQ(alarms, (std::set<std::pair<std::string, std::string>>{{"cpu", "high"},
                                                                     {"system", "high"},
                                                                     {"cpu", "deviation"},
                                                                     {"memory", "deviation"},
                                                                     {"12v", "high"},
                                                                     {"12v", "low"},
                                                                     {"cpu", "stopped"},
                                                                     {"system", "stopped"}}));
    EXPECT_EQ(exposition.Value("sorvane_simulated"), 1);
    EXPECT_EQ(exposition.Value("sorvane_build_info", {{"version", SORVANE_VERSION}}), 1);
    EXPECT_GE(exposition.Value("sorvane_ticks_total").value_or(0), 1);
    // Comparing an optional with 0 fails when the sample is absent, so this requires the bus_busy
    // sample to exist and be 0.
    EXPECT_EQ(exposition.Value("sorvane_ticks_skipped_total", {{"reason", "bus_busy"}}), 0);
    const double lastTick = exposition.Value("sorvane_last_tick_timestamp_seconds").value_or(0);
    // The timestamp is compared with the wall clock in Unix seconds, allowing 60 s of slack.
    EXPECT_NEAR(lastTick, static_cast<double>(std::time(nullptr)), 60);
}

// Walks a node and its children: the keys of the layout on every node, ids depth-first from 0.
void Walk(const Json& node, int& nextId, std::vector<const Json*>& sensors) {
    for (const char* key : {"Text", "Min", "Value", "Max", "ImageURL"}) {
        // A failed ASSERT returns only from this call of Walk, so the caller goes on to the
        // siblings.
        ASSERT_TRUE(node.contains(key) && node[key].is_string()) << key;
    }
    // Ids are checked in preorder: a node takes the next id before any of its children, so a root
    // with two leaf children numbers them 0, 1, 2.
    EXPECT_EQ(node.at("id"), nextId++);
    ASSERT_TRUE(node.contains("Children") && node["Children"].is_array());
    // Only nodes that carry SensorId are collected, in visiting order, which the test compares
    // with the order of g_sensors.
    if (node.contains("SensorId")) {
        sensors.push_back(&node);
    }
    for (const Json& child : node["Children"]) {
        Walk(child, nextId, sensors);
    }
}

TEST(ServeTest, DataJsonIsTheSensorTreeOfTheBoard) {
    TempFolder directory;
    ServeProcess serve(directory.Path());
    ASSERT_TRUE(serve.Ready()) << serve.Output();
    std::string error;
    auto reply = LoopbackRequest(serve.Port(), "GET", "/data.json", error);
    ASSERT_TRUE(reply) << error;
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->headers["content-type"], "application/json; charset=utf-8");
    const Json tree = Json::parse(reply->body);

    int nextId = 0;
    std::vector<const Json*> sensors;
    Walk(tree, nextId, sensors);
    // The root's first child is labelled with the host name.
    EXPECT_EQ(tree["Children"][0]["Text"], HostName());
    ASSERT_EQ(sensors.size(), static_cast<std::size_t>(kSensorCount));
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const Json& node = *sensors[i];
        const SensorInfo& info = g_sensors[i];
        SCOPED_TRACE(std::string(info.id));
        EXPECT_EQ(node["SensorId"], info.id);
        EXPECT_EQ(node["Text"], info.name);
        // The Min, Value and Max texts must end with a space and the sensor's unit. The raw
        // numbers must satisfy RawMin <= RawValue <= RawMax.
        const std::string unit = " " + std::string(info.unit);
        for (const char* key : {"Min", "Value", "Max"}) {
            const std::string text = node[key];
            EXPECT_TRUE(text.ends_with(unit)) << key << ": " << text;
        }
        EXPECT_LE(node["RawMin"].get<double>(), node["RawValue"].get<double>());
        EXPECT_LE(node["RawValue"].get<double>(), node["RawMax"].get<double>());
    }
}

TEST(ServeTest, RoutesAnswerAsDefined) {
    struct RouteCase {
        std::string method;
        std::string target;
        int status;
        std::string contentType;
        std::string allow;
        bool body;
    };
    // allow is the expected Allow field, empty where none is expected, since a missing field reads
    // as empty. body is false only for the HEAD cases.
    const RouteCase cases[] = {
        {"GET", "/", 200, "text/html; charset=utf-8", "", true},
        {"HEAD", "/metrics", 200, "text/plain; version=0.0.4; charset=utf-8", "", false},
        {"HEAD", "/data.json", 200, "application/json; charset=utf-8", "", false},
        {"GET", "/nope", 404, "text/plain; charset=utf-8", "", true},
        {"GET", "/metrics/x", 404, "text/plain; charset=utf-8", "", true},
        {"POST", "/metrics", 405, "text/plain; charset=utf-8", "GET, HEAD", true},
        {"PUT", "/data.json", 405, "text/plain; charset=utf-8", "GET, HEAD", true},
        {"DELETE", "/", 405, "text/plain; charset=utf-8", "GET, HEAD", true},
        {"PATCH", "/nope", 405, "text/plain; charset=utf-8", "GET, HEAD", true},
    };
    TempFolder directory;
    ServeProcess serve(directory.Path());
    ASSERT_TRUE(serve.Ready()) << serve.Output();
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target);
        std::string error;
        auto reply = LoopbackRequest(serve.Port(), c.method, c.target, error);
        ASSERT_TRUE(reply) << error;
        EXPECT_EQ(reply->status, c.status);
        EXPECT_EQ(reply->headers["content-type"], c.contentType);
        EXPECT_EQ(reply->headers["allow"], c.allow);
        EXPECT_EQ(reply->body.empty(), !c.body);
        // Every answer announces a nonzero length, HEAD included, where it is the length a GET
        // would get.
        EXPECT_GT(std::stoul(reply->headers["content-length"]), 0u);
    }
}

// What a stranger on the network may send; each must get its status (or at least a closed
// connection) and leave the server serving others.
struct BadClientCase {
    const char* what;
    std::string request;
    std::string answer; // the status line's start
};

// The expected statuses are 400 for unreadable input, 431 for the 16 KiB field or request line,
// and 413 for the 1 MiB body announced.
std::vector<BadClientCase> BadClientCases() {
    const std::string host = "Host: 127.0.0.1\r\n";
    return {
        {"not HTTP", "GARBAGE\r\n\r\n", "HTTP/1.1 400"},
        {"a control character in the method", "G\x01T / HTTP/1.1\r\n" + host + "\r\n",
         "HTTP/1.1 400"},
        {"TLS spoken to plain HTTP",
         std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + "\r\n\r\n",
         "HTTP/1.1 400"},
        {"a 16 KiB header field",
         "GET /metrics HTTP/1.1\r\n" + host + "X-Big: " + std::string(16 * 1024, 'a') + "\r\n\r\n",
         "HTTP/1.1 431"},
        {"a 16 KiB request line",
         "GET /" + std::string(16 * 1024, 'a') + " HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 431"},
        {"a 1 MiB body announced",
         "POST /metrics HTTP/1.1\r\n" + host + "Content-Length: 1048576\r\n\r\n", "HTTP/1.1 413"},
        {"a length that is no number",
         "GET /metrics HTTP/1.1\r\n" + host + "Content-Length: ten\r\n\r\n", "HTTP/1.1 400"},
        {"a broken chunk",
         "POST /metrics HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\nZZ\r\n",
         "HTTP/1.1 400"},
    };
}

// Sends every bad request, checking its answer when asked to, then clients that vanish before
// their answer; then a normal scrape must still succeed.
void SendBadClients(std::uint16_t port, bool expectAnswers) {
    for (const BadClientCase& c : BadClientCases()) {
        SCOPED_TRACE(c.what);
        RawConnection connection(port);
        ASSERT_TRUE(connection.Connected());
        // Send's result is not checked, so a server that closes before taking every byte still has
        // its answer read and checked.
        connection.Send(c.request);
        bool closed = false;
        const std::string answer = connection.ReceiveUntilClosed(kAnswerTimeoutMs, closed);
        EXPECT_TRUE(closed);
        if (expectAnswers) {
            // Only the start of the status line is compared, so any reason phrase may follow.
            EXPECT_EQ(answer.substr(0, c.answer.size()), c.answer);
            ExpectSecurityFieldLines(answer);
        }
    }
    // Twenty clients send a whole request and then reset at once, so the server's answer meets a
    // connection that is already gone.
    for (int i = 0; i < 20; ++i) {
        RawConnection vanishing(port);
        vanishing.Send("GET /data.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        vanishing.Reset();
    }
    int status = 0;
    Get(port, "/metrics", status);
    EXPECT_EQ(status, 200);
}

TEST(ServeTest, MisbehavingClientsGetTheirAnswerAndTheServerGoesOnWithoutGrowing) {
    TempFolder directory;
    ServeProcess serve(directory.Path());
    ASSERT_TRUE(serve.Ready()) << serve.Output();
    SendBadClients(serve.Port(), true);
    // Memory is first measured after one round, so buffers allocated on first use are already
    // counted; the five more rounds may add at most 1024 KiB.
    const long before = ResidentKiB(serve.Process().Pid());
    for (int round = 0; round < 5; ++round) {
        SendBadClients(serve.Port(), false);
    }
    const long after = ResidentKiB(serve.Process().Pid());
    ASSERT_GT(before, 0);
    EXPECT_LE(after - before, 1024) << "resident memory grew from " << before << " KiB";
}

TEST(ServeTest, StalledAndCrowdingClientsDoNotKeepOthersOut) {
    // Each crowd is 60 clients with an unfinished header and 300 silent ones; two crowds make 720
    // connections.
    constexpr int kStalled = 60;
    constexpr int kIdle = 300;
    constexpr auto kHeaderDeadline = 3s; // as the README's "Beyond loopback" says
    TempFolder directory;
    ServeProcess serve(directory.Path());
    ASSERT_TRUE(serve.Ready()) << serve.Output();

    // A crowd of half requests and silent connections, and then another while the first is
    // still there: every scrape is answered in their midst.
    std::vector<std::unique_ptr<RawConnection>> crowd;
    // The first crowd stays open while the second connects, so both are held during the second
    // request.
    for (const char* round : {"the first crowd", "a second crowd"}) {
        SCOPED_TRACE(round);
        for (int i = 0; i < kStalled + kIdle; ++i) {
            crowd.push_back(std::make_unique<RawConnection>(serve.Port()));
            ASSERT_TRUE(crowd.back()->Connected());
            if (i < kStalled) {
                crowd.back()->Send("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n");
            }
        }
        int status = 0;
        Get(serve.Port(), "/metrics", status);
        EXPECT_EQ(status, 200);
    }
    // The newest of the crowd, which the scrape did not push out, goes at the header deadline.
    bool closed = false;
    // The wait covers the 3 s header deadline plus 2 s of slack, 5000 ms in all.
    crowd.back()->ReceiveUntilClosed(
        static_cast<int>(std::chrono::milliseconds(kHeaderDeadline + 2s).count()), closed);
    EXPECT_TRUE(closed) << "a silent connection outlived the header deadline";
}

TEST(ServeTest, AStopRequestEndsServeWithExitZeroAfterTheTextfileAndTheLog) {
    // Each stop signal is tested on a fresh serve with its own textfile and log directories.
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        TempFolder directory;
        const auto textfile = directory.Path() / "textfile";
        const auto log = directory.Path() / "log";
        ServeProcess serve(directory.Path(),
                           {"--textfile", textfile.string(), "--log", log.string()});
        ASSERT_TRUE(serve.Ready()) << serve.Output();
        int status = 0;
        // This scrape before the signal gives a lower bound: the textfile written by the exit must
        // show at least as many ticks.
        const Exposition scraped = ReadExposition(Get(serve.Port(), "/metrics", status));

        serve.Process().Signal(signal);
        EXPECT_EQ(serve.Process().WaitForExit(kExitTimeout), 0) << serve.Output();

        const Exposition written = ReadExposition(ReadWholeFile(textfile / "sorvane.prom"));
        EXPECT_EQ(written.errors, std::vector<std::string>{});
        EXPECT_GE(written.Value("sorvane_ticks_total").value_or(-1),
                  scraped.Value("sorvane_ticks_total").value_or(0));
        std::vector<std::string> names;
        // No other file may remain beside sorvane.prom in the textfile directory.
        for (const auto& entry : std::filesystem::directory_iterator(textfile)) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{"sorvane.prom"});
        int logFiles = 0;
        for (const auto& entry : std::filesystem::directory_iterator(log)) {
            // Only files ending in .csv are counted, and at least one must exist.
            logFiles += entry.path().extension() == ".csv" ? 1 : 0;
        }
        EXPECT_GE(logFiles, 1);
        // A connect that fails after exit shows the listener is gone.
        EXPECT_FALSE(RawConnection(serve.Port()).Connected()) << "still listening after exit";
    }
}

// The CPU temperature's high alarm as scraped: 1 raised, 0 not; nothing when it cannot be had.
std::optional<double> CpuHighAlarm(std::uint16_t port) {
    int status = 0;
    return ReadExposition(Get(port, "/metrics", status))
        .Value("sorvane_alarm", {{"sensor", "cpu"}, {"kind", "high"}});
}

// Waits until the scraped alarm is `wanted`.
bool AwaitCpuHighAlarm(std::uint16_t port, double wanted) {
    const auto deadline = std::chrono::steady_clock::now() + kExitTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // Comparing an empty optional with a double is false, so a scrape that yields no sample
        // simply waits another 20 ms.
        if (CpuHighAlarm(port) == wanted) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(ServeTest, SighupReadsTheSettingsAgainAndABadFileKeepsThoseInForce) {
    TempFolder directory;
    const auto config = directory.Path() / "settings.json";
    // With high set to 70, the alarm must first read 0, before anything changes.
    WriteWholeFile(config, R"({"alarms": {"cpu_temp": {"high": 70, "clear": 65}}})");
    ServeProcess serve(directory.Path(), {"--config", config.string()});
    ASSERT_TRUE(serve.Ready()) << serve.Output();
    EXPECT_TRUE(AwaitCpuHighAlarm(serve.Port(), 0));

    // The simulated CPU runs near 50 °C: a limit of 30 raises the alarm once the file is read.
    WriteWholeFile(config, R"({"alarms": {"cpu_temp": {"high": 30, "clear": 25}}})");
    // The alarm turning to 1 shows that the new limit took effect after SIGHUP.
    serve.Process().Signal(SIGHUP);
    EXPECT_TRUE(AwaitCpuHighAlarm(serve.Port(), 1)) << serve.Output();
    EXPECT_TRUE(serve.Process().WaitForOutput("settings read again from", kExitTimeout));

    // Two bad files: JSON cut short, and a string where a number stands. Each must leave the limit
    // of 30 in force.
    for (const char* bad : {R"({"alarms": )", R"({"alarms": {"cpu_temp": {"high": "hot"}}})"}) {
        SCOPED_TRACE(bad);
        WriteWholeFile(config, bad);
        // The output length before the signal; the search starts there, so a message from an
        // earlier reload is not counted.
        const auto told = serve.Output().size();
        serve.Process().Signal(SIGHUP);
        const auto tellsKept = [&] {
            return serve.Output().find("the settings in force are kept", told) != std::string::npos;
        };
        const auto deadline = std::chrono::steady_clock::now() + kExitTimeout;
        while (!tellsKept() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(tellsKept()) << serve.Output();
        EXPECT_EQ(CpuHighAlarm(serve.Port()), 1) << "the limit of 30 stays";
    }
    serve.Process().Signal(SIGTERM);
    EXPECT_EQ(serve.Process().WaitForExit(kExitTimeout), 0) << serve.Output();
}

TEST(ServeTest, AnAddressOrDirectoryThatCannotServeIsNamedWithItsExitCode) {
    TempFolder firstDirectory;
    // The first serve holds a port, so that same address can be offered as taken.
    ServeProcess first(firstDirectory.Path());
    TempFolder directory;
    ASSERT_TRUE(first.Ready()) << first.Output();
    const std::string taken = "127.0.0.1:" + std::to_string(first.Port());
    // A regular file used as a parent directory makes the textfile path fail with Not a directory.
    const auto plainFile = directory.Path() / "plain";
    WriteWholeFile(plainFile, "x");
    struct FailureCase {
        std::vector<std::string> arguments;
        int exitCode;
        std::string line; // the last line of output
    };
    // Exit code 2 for --listen values that do not parse or lie out of range; 6 when the address or
    // the textfile directory cannot be used.
    const FailureCase cases[] = {
        {{"--listen", taken}, 6, "sorvanectl: cannot serve: " + taken + ": address already in use"},
        {{"--listen", "127.0.0.1"}, 2, "sorvanectl: --listen 127.0.0.1: expected host:port"},
        {{"--listen", "127.0.0.1:70000"},
         2,
         "sorvanectl: --listen 127.0.0.1:70000: port 70000 is outside 0..65535"},
        {{"--listen", "127.0.0.1:0", "--textfile", (plainFile / "d").string()},
         6,
         "sorvanectl: cannot serve: " + (plainFile / "d").string() + ": Not a directory"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> arguments{"serve", "--simulate"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ChildProcess serve(SORVANECTL_PATH, arguments, directory.Path() / "failed.out");
        EXPECT_EQ(serve.WaitForExit(kExitTimeout), c.exitCode);
        std::string output = serve.Output();
        // The output must end with a newline. Dropping it and taking what follows the last newline
        // leaves the final line; with no earlier newline, rfind gives npos, npos + 1 wraps to 0,
        // and the whole output is the line.
        ASSERT_TRUE(output.ends_with("\n")) << output;
        output.pop_back();
        EXPECT_EQ(output.substr(output.rfind('\n') + 1), c.line);
    }
}

} // namespace
