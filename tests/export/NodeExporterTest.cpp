/*
 * Runs serve with a textfile directory and waits for it to write sorvane.prom there. It then
 * points prometheus-node-exporter's textfile collector at that directory and checks, through the
 * exporter's /metrics, that the file was read without a scrape error and that serve's families
 * arrive with their labels and types. Both waits poll against kEngineTimeout every kPollInterval
 * instead of trusting a single attempt.
 */
#include "HostProbes.h"
#include "LoopbackHttp.h"
#include "ServeProcess.h"
#include "support/ChildProcess.h"
#include "support/Exposition.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kEngineTimeout = 30s;
constexpr auto kPollInterval = 100ms;

TEST(NodeExporterTest, TheTextfileCollectorExposesOurMetrics) {
    const std::string exporter = "prometheus-node-exporter";
    // An empty path fails the test and names the package to install, rather than skipping it.
    ASSERT_FALSE(FindInPath(exporter).empty())
        << exporter << " is missing: install the Debian package of that name";
    TempFolder directory;
    const auto textfiles = directory.Path() / "textfile";
    ServeProcess serve(directory.Path(), {"--textfile", textfiles.string()});
    ASSERT_TRUE(serve.Ready()) << serve.Output();
    const auto file = textfiles / "sorvane.prom";
    // serve writes the file on its own ticks, so its appearance is polled.
    const Clock::time_point written = Clock::now() + kEngineTimeout;
    while (!std::filesystem::exists(file) && Clock::now() < written) {
        std::this_thread::sleep_for(kPollInterval);
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << serve.Output();

    // The exporter is told to turn off its default collectors and run only the textfile collector,
    // listening on a free loopback port.
    const int port = FreeLoopbackPort();
    ChildProcess nodeExporter(exporter,
                              {"--collector.disable-defaults", "--collector.textfile",
                               "--collector.textfile.directory=" + textfiles.string(),
                               "--web.listen-address=127.0.0.1:" + std::to_string(port)},
                              directory.Path() / "node-exporter.out");
    ASSERT_TRUE(nodeExporter.Started()) << nodeExporter.Output();

    std::optional<HttpReply> reply;
    const Clock::time_point deadline = Clock::now() + kEngineTimeout;
    std::string error;
    // The exporter needs time to bind, so failed or non-200 attempts are retried; on failure the
    // last error and the exporter's output are shown.
    while (!(reply && reply->status == 200) && Clock::now() < deadline) {
        std::this_thread::sleep_for(kPollInterval);
        reply = LoopbackRequest(static_cast<std::uint16_t>(port), "GET", "/metrics", error);
    }
    ASSERT_TRUE(reply && reply->status == 200) << error << nodeExporter.Output();

    const Exposition exposition = ReadExposition(reply->body);
    EXPECT_EQ(exposition.errors, std::vector<std::string>{});
    // A 0 here means the exporter reported no error reading the textfiles.
    EXPECT_EQ(exposition.Value("node_textfile_scrape_error"), 0) << nodeExporter.Output();
    EXPECT_TRUE(exposition.Value("node_textfile_mtime_seconds", {{"file", file.string()}}));
    for (const char* sensor : {"cpu", "system"}) {
        SCOPED_TRACE(sensor);
        EXPECT_TRUE(exposition.Value("sorvane_hwmon_temp_celsius", {{"sensor", sensor}}));
        EXPECT_TRUE(exposition.Value("sorvane_hwmon_fan_rpm", {{"sensor", sensor}}));
    }
    // Eight sorvane_alarm samples, one for each sensor and kind pair that ServeTest lists.
    EXPECT_EQ(exposition.SamplesOf("sorvane_alarm").size(), 8u);
    EXPECT_EQ(exposition.Value("sorvane_simulated"), 1);
    EXPECT_EQ(exposition.Value("sorvane_build_info", {{"version", SORVANE_VERSION}}), 1);
    ASSERT_TRUE(exposition.families.contains("sorvane_ticks_total"));
    EXPECT_EQ(exposition.families.at("sorvane_ticks_total").type, "counter");
}

} // namespace
