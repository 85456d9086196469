// The window program's own export: on from the settings, scraped from outside while the dialog
// runs, stopped at exit; an address that cannot be bound told once.
#include "LoopbackSocket.h"
#include "ModalHarness.h"

#include "hw/BusArbiter.h"
#include "support/RecordingPortSpace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Bounds each loopback connect, read and wait, so a stuck server fails the test instead of hanging
// it.
constexpr int kNetworkTimeoutMs = 5000;

Settings ExportingTo(const std::string& listen) {
    Settings settings;
    settings.exporting.listen = listen;
    return settings;
}

class ProgramExportTest : public testing::Test {
protected:
    RecordingPortSpace port;
    UnsharedBus bus;
    MessageBoxCloser closer;
};

TEST_F(ProgramExportTest, SettingsTurnItOnAScrapeSeesTheReadingsAndExitStopsIt) {
    // Every port read answers this byte, so the scraped CPU temperature sample must read 48.
    port.defaultByte = 48; // the temperature registers: 48 degrees
    std::uint16_t serving = 0;
    std::optional<LoopbackSocket> idle;
    // Port 0 lets the system pick a free port; ExportPort reports the one chosen, and 0 means
    // nothing is listening.
    ScriptedDialog dlg(port, bus, false, nullptr, ExportingTo("127.0.0.1:0"));
    const INT_PTR endCode = dlg.Run([&](ScriptedDialog& d) {
        serving = d.ExportPort();
        ASSERT_NE(serving, 0);
        // A tick takes the readings first, so the metrics carry the 48 before the scrape.
        d.Tick();
        const auto response = LoopbackGet(serving, "/metrics", kNetworkTimeoutMs);
        ASSERT_TRUE(response.has_value());
        // An rfind at position 0 that returns 0 means the response starts with the status line.
        EXPECT_EQ(response->rfind("HTTP/1.1 200", 0), 0u) << *response;
        EXPECT_NE(response->find("\nsorvane_hwmon_temp_celsius{sensor=\"cpu\"} 48\n"),
                  std::string::npos)
            << *response;
        // The live page, inflated for a client that does not take gzip.
        const auto page = LoopbackGet(serving, "/", kNetworkTimeoutMs);
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->rfind("HTTP/1.1 200", 0), 0u) << *page;
        EXPECT_NE(page->find("\r\nContent-Security-Policy: default-src 'self'\r\n"),
                  std::string::npos)
            << *page;
        EXPECT_NE(page->find("<script src=\"page.js\" defer></script>"), std::string::npos)
            << *page;
        // A client that never asks anything must not hold up the exit.
        idle.emplace(LoopbackSocket::Connected(serving));
        ASSERT_TRUE(idle->Valid());
        // Posted rather than sent, so the script returns before the exit command runs.
        d.PostMessage(WM_COMMAND, ID_FILE_EXIT);
    });
    EXPECT_EQ(endCode, IDOK);
    EXPECT_TRUE(idle->ClosedByPeerWithin(kNetworkTimeoutMs)) << "the server dropped it";
    EXPECT_FALSE(LoopbackSocket::Connected(serving).Valid()) << "nothing listens any more";
    EXPECT_TRUE(closer.boxes.empty());
}

TEST_F(ProgramExportTest, AnAddressThatCannotBeBoundIsToldOnceAndTheProgramGoesOn) {
    // This socket keeps holding the port while the dialog starts, so binding the export address
    // there fails.
    const LoopbackSocket taken = LoopbackSocket::Listening();
    ASSERT_TRUE(taken.Valid());
    const std::string address = "127.0.0.1:" + std::to_string(taken.Port());
    ScriptedDialog dlg(port, bus, false, nullptr, ExportingTo(address));
    dlg.Run([&](ScriptedDialog& d) {
        // The failure is told by a message box while the dialog runs, so the test pumps messages
        // until one appears.
        ASSERT_TRUE(PumpUntil([&] { return !closer.boxes.empty(); }, kNetworkTimeoutMs));
        const std::wstring& text = closer.boxes[0].text;
        EXPECT_EQ(text.rfind(L"数据导出无法启动，程序不导出数据：\n", 0), 0u) << text;
        EXPECT_NE(text.find(std::wstring(address.begin(), address.end())), std::wstring::npos)
            << text;
        EXPECT_EQ(d.ExportPort(), 0);
        // Readings go on without the export: after a tick, a new byte of 45 reaches the CPU
        // temperature box.
        port.defaultByte = 45;
        d.Tick();
        PumpFor(100);
        EXPECT_EQ(d.BoxText(IDC_CPU_TEMP), L"45");
    });
    // After the run there is still just one box, so the failure was told once.
    EXPECT_EQ(closer.boxes.size(), 1u);
}

} // namespace
