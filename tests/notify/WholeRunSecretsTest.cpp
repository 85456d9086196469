// A real `sorvanectl serve` on the simulated board with secrets in its notify targets, an alarm
// raised at once, one receiver refusing it and one not there at all, its export read and its
// notify test run, then stopped with events still queued: no file it wrote and no stream it
// printed holds a secret.
#include "notify/NotifyReceiver.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

// These are distinct markers, so any occurrence in a written file or stream is a leak. One travels
// as a webhook header, the other as an ntfy token.
constexpr const char* kHeaderSecret = "hdr_secret_5e0c71a4";
constexpr const char* kToken = "tk_secret_d83f2b90";
// The bound for every wait: socket operations, output, requests and exits.
constexpr auto kPatience = std::chrono::seconds(20);

// One plain HTTP GET on the serve command's export port, returning the body. The port is the
// decimal text captured from the serve output, and stoi throws on anything else.
std::string Get(const std::string& port, const std::string& target) {
    net::io_context context;
    beast::tcp_stream stream(context);
    // The expiry covers connect, write and read, so a hung export fails the test with a timeout
    // instead of blocking it.
    stream.expires_after(kPatience);
    stream.connect(net::ip::tcp::endpoint(net::ip::address_v4::loopback(),
                                          static_cast<unsigned short>(std::stoi(port))));
    // The 11 means HTTP/1.1, which needs the Host header set below.
    http::request<http::empty_body> request{http::verb::get, target, 11};
    request.set(http::field::host, "127.0.0.1");
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return response.body();
}

// Every secret-bearing place the run may have left a trace in: its files, its streams and what
// its export answered.
std::vector<std::pair<std::string, std::string>> Traces(const std::filesystem::path& folder,
                                                        const std::filesystem::path& settings) {
    std::vector<std::pair<std::string, std::string>> traces;
    // Covers logs, the textfile output, both commands' output files and the saved export answers.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // The settings file holds the secrets by design, so it is left out.
        if (entry.is_regular_file() && entry.path() != settings) {
            traces.emplace_back(entry.path().string(), ReadWholeFile(entry.path()));
        }
    }
    return traces;
}

TEST(NotifySecrets, AWholeServeRunLeavesNoSecretInAnyFileOrStream) {
    const TempFolder folder;
    NotifyReceiver refusing;
    // A 503 refuses the webhook delivery and keeps it in retry, so it is still queued at the stop.
    refusing.AnswerWith(503);
    const std::filesystem::path settings = folder.Path() / "settings.json";
    // cpu_temp goes high at 20 and clears at 15. The webhook carries the header secret to the
    // refusing receiver. The ntfy target carries the token to port 1 on loopback, where nothing is
    // expected to answer.
    nlohmann::json document = {
        {"alarms", {{"cpu_temp", {{"high", 20}, {"clear", 15}}}}},
        {"log", {{"enabled", true}, {"directory", (folder.Path() / "logs").string()}}},
        {"notify",
         {{"targets",
           {{{"name", "hook"},
             {"type", "webhook"},
             {"url", refusing.Url("/alerts")},
             {"headers", {{"Authorization", std::string("Bearer ") + kHeaderSecret}}}},
            {{"name", "phone"},
             {"type", "ntfy"},
             {"url", "http://127.0.0.1:1/topic"},
             {"token", kToken}}}}}}};
    // Written before serve starts, since serve reads it through --config.
    std::ofstream(settings) << document.dump(2);

    ChildProcess serve(SORVANECTL_PATH,
                       {"serve", "--simulate", "--config", settings.string(), "--listen",
                        "127.0.0.1:0", "--textfile", (folder.Path() / "textfile").string(),
                        "--interval", "200ms"},
                       folder.Path() / "serve.out");
    ASSERT_TRUE(serve.WaitForOutput("serving on ", kPatience)) << serve.Output();
    std::smatch port;
    const std::string told = serve.Output();
    ASSERT_TRUE(std::regex_search(told, port, std::regex(R"(127\.0\.0\.1:(\d+))")));
    // The raise refused at least once, the other target failing too: both in retry.
    const auto end = std::chrono::steady_clock::now() + kPatience;
    // Polls every 20 ms until the refusing receiver has seen a request or the patience runs out.
    while (refusing.Requests().empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(refusing.Requests().empty());
    // The receiver is looked up by lowercase header name.
    EXPECT_EQ(refusing.Requests()[0].headers.at("authorization"),
              std::string("Bearer ") + kHeaderSecret)
        << "the secret goes to its receiver alone";
    // Both export answers are written into the folder, so Traces scans them with the rest.
    std::ofstream(folder.Path() / "metrics.txt") << Get(port[1], "/metrics");
    std::ofstream(folder.Path() / "state.json") << Get(port[1], "/state.json");
    // The notify test reads the same settings, and its output file is scanned too.
    ChildProcess test(SORVANECTL_PATH, {"notify", "test", "--config", settings.string()},
                      folder.Path() / "notify-test.out");
    // Only the exit is required. Its phone target is expected to fail.
    EXPECT_TRUE(test.WaitForExit(kPatience).has_value());
    // SIGTERM arrives while the hook's event is still in retry, so serve has to report it as
    // unsent.
    serve.Signal(SIGTERM);
    ASSERT_EQ(serve.WaitForExit(kPatience), 0);

    const std::string streams = serve.Output();
    // The stop message names the target, never its header.
    EXPECT_NE(streams.find("notifications left at the stop: hook"), std::string::npos) << streams;
    EXPECT_NE(ReadWholeFile(folder.Path() / "notify-test.out").find("phone: FAILED"),
              std::string::npos);
    EXPECT_NE(ReadWholeFile(folder.Path() / "metrics.txt").find("sorvane_notifications_total"),
              std::string::npos);
    // Every file is checked for both secrets. SCOPED_TRACE names the failing file.
    for (const auto& [name, text] : Traces(folder.Path(), settings)) {
        SCOPED_TRACE(name);
        for (const char* secret : {kHeaderSecret, kToken}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
        }
    }
}

} // namespace
