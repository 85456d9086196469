// What the window program tells of alarms, the thermal guard and the CSV log: a balloon once
// per raised alarm, a balloon and a message for the guard's action, one message when the log
// fails while the readings go on, and a balloon when it writes again.
#include "ImportHook.h"
#include "ModalHarness.h"
#include "ShellProbes.h"
#include "support/TempFolder.h"

#include "hw/BusArbiter.h"
#include "hw/HwMonitor.h"
#include "hw/HwMonitorRegisters.h"
#include "sim/SimulatedBoard.h"
#include "support/RecordingPortSpace.h"
#include "support/Utf8Paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kNoticeMs = 5000;

// The main dialog, keeping every record it hands the shell's notification area.
class ShellRecordingDialog : public ScriptedDialog {
public:
    using ScriptedDialog::ScriptedDialog;

    struct Sent {
        DWORD message;
        NOTIFYICONDATAW record;
    };
    std::vector<Sent> sent;

protected:
    BOOL SendToShell(DWORD message, NOTIFYICONDATAW& record) override {
        sent.push_back({message, record});
        return TRUE;
    }
};

// The simulated board whose CPU temperature register can be made to read 0x78 (120 degrees: hot,
// yet a reading a CPU can give, which 0xFF, an open thermistor, is not) while the chip's other
// registers answer as usual.
class OverheatingBoard final : public PortIo {
public:
    bool InitializeWinIo() override { return m_board.InitializeWinIo(); }
    int _inp(std::uint16_t port) override {
        const int value = m_board._inp(port);
        const bool cpuTemperature = port == HwMonitor::kIndexPort + HwMonitor::kDataPortOffset &&
                                    m_index == hwm::kCpuTemperature;
        return overheating && cpuTemperature ? 0x78 : value;
    }
    int _outp(std::uint16_t port, int value) override {
        if (port == HwMonitor::kIndexPort) {
            m_index = value;
        }
        return m_board._outp(port, value);
    }
    void Sleep(unsigned milliseconds) override { m_board.Sleep(milliseconds); }

    bool overheating = false;

private:
    SimulatedBoard m_board;
    int m_index = -1;
};

// Limits that only the CPU temperature can pass, its jump taken at once.
Settings OnlyCpuTemperatureAlarm() {
    Settings settings;
    settings.sensors[SensorIndex(Sensor::CpuTemp)].spikeCheck = false;
    settings.alarms.systemTemp = {1000, 999};
    settings.alarms.v12 = {0, 1000};
    settings.alarms.fanMinRpm = 0;
    settings.alarms.cpuVoltsTolerance = 100;
    settings.alarms.memoryVoltsTolerance = 100;
    return settings;
}

void Ticks(ScriptedDialog& dlg, int count) {
    for (int i = 0; i < count; ++i) {
        dlg.Tick();
    }
}

class ProgramNoticesTest : public testing::Test {
protected:
    OverheatingBoard board;
    UnsharedBus bus;
    MessageBoxCloser closer;
};

// A CPU temperature of 120 degrees raises the CPU temperature alarm (limit 70) on its second
// tick.
TEST_F(ProgramNoticesTest, ARaisedAlarmShowsOneBalloonAndAClearedOneNone) {
    ShellRecordingDialog dlg(board, bus, true, nullptr, OnlyCpuTemperatureAlarm());
    dlg.Run([&](ScriptedDialog& d) {
        ASSERT_TRUE(IconPresent(d.m_hWnd));
        Ticks(d, 3);
        EXPECT_TRUE(dlg.sent.empty()) << "a sound board";

        board.overheating = true;
        d.Tick();
        EXPECT_TRUE(dlg.sent.empty()) << "held one tick";
        d.Tick();
        ASSERT_EQ(dlg.sent.size(), 1u);
        Ticks(d, 3);
        EXPECT_EQ(dlg.sent.size(), 1u) << "once per raise";

        const auto& [message, record] = dlg.sent[0];
        EXPECT_EQ(message, static_cast<DWORD>(NIM_MODIFY));
        EXPECT_EQ(record.hWnd, d.m_hWnd);
        EXPECT_EQ(record.uID, kTrayIconId);
        EXPECT_EQ(record.uFlags, static_cast<UINT>(NIF_INFO));
        EXPECT_EQ(record.dwInfoFlags, static_cast<DWORD>(NIIF_WARNING));
        EXPECT_EQ(std::wstring(record.szInfoTitle), L"CPU温度过高");
        EXPECT_EQ(std::wstring(record.szInfo), L"CPU温度 120 ℃，上限 70 ℃");

        board.overheating = false;
        Ticks(d, 3);
        EXPECT_TRUE(d.Session().AlarmState().Active().empty());
        EXPECT_EQ(dlg.sent.size(), 1u) << "a cleared alarm is silent";

        board.overheating = true;
        Ticks(d, 2);
        EXPECT_EQ(dlg.sent.size(), 2u) << "a new raise, a new balloon";
    });
    EXPECT_TRUE(closer.boxes.empty());
}

std::vector<FLASHWINFO> g_flashes;

BOOL WINAPI RefuseTrayIcon(DWORD, PNOTIFYICONDATAW) {
    return FALSE;
}

BOOL WINAPI RecordFlash(PFLASHWINFO flash) {
    g_flashes.push_back(*flash);
    return TRUE;
}

TEST_F(ProgramNoticesTest, WithoutATrayIconTheMainWindowFlashesInstead) {
    const ImportHook refuse("shell32.dll", "Shell_NotifyIconW",
                            reinterpret_cast<ImportHook::Address>(&RefuseTrayIcon));
    const ImportHook flash("user32.dll", "FlashWindowEx",
                           reinterpret_cast<ImportHook::Address>(&RecordFlash));
    ASSERT_TRUE(refuse.Installed());
    ASSERT_TRUE(flash.Installed());
    g_flashes.clear();
    ShellRecordingDialog dlg(board, bus, true, nullptr, OnlyCpuTemperatureAlarm());
    dlg.Run([&](ScriptedDialog& d) {
        board.overheating = true;
        Ticks(d, 2);
        EXPECT_TRUE(dlg.sent.empty());
        ASSERT_EQ(g_flashes.size(), 1u);
        EXPECT_EQ(g_flashes[0].hwnd, d.m_hWnd);
        EXPECT_EQ(g_flashes[0].dwFlags, static_cast<DWORD>(FLASHW_TRAY | FLASHW_TIMERNOFG));
    });
}

TEST_F(ProgramNoticesTest, TheGuardsActionShowsABalloonAndAMessage) {
    Settings settings = OnlyCpuTemperatureAlarm();
    settings.alarms.cpuTemp = {1000, 999};
    settings.guard = {true, 85, 0};
    ShellRecordingDialog dlg(board, bus, true, nullptr, settings);
    dlg.Run([&](ScriptedDialog& d) {
        d.Tick();
        d.SendMessage(WM_COMMAND, ID_CPU_1540);
        d.Tick();
        board.overheating = true;
        Ticks(d, 2);
        ASSERT_EQ(dlg.sent.size(), 1u);
        EXPECT_EQ(std::wstring(dlg.sent[0].record.szInfoTitle), L"过热保护");
        EXPECT_EQ(std::wstring(dlg.sent[0].record.szInfo),
                  L"CPU温度 120 ℃，CPU电压已恢复为默认值。");
        ASSERT_TRUE(PumpUntil([&] { return !closer.boxes.empty(); }, kNoticeMs));
        EXPECT_EQ(closer.boxes[0].text, L"过热保护：CPU温度 120 ℃，CPU电压已恢复为默认值。");
        EXPECT_EQ(closer.boxes[0].owner, d.m_hWnd);
    });
    EXPECT_EQ(closer.boxes.size(), 1u);
}

// The log's folder cannot be made while a file stands in its way; once it is gone the log
// writes again a log interval (1 s) later and says so in a balloon.
TEST(ProgramLogTest, AFailedLogIsToldOnceTheReadingsGoOnAndItsRecoveryIsShown) {
    RecordingPortSpace port;
    UnsharedBus bus;
    MessageBoxCloser closer;
    const TempFolder folder;
    const std::filesystem::path blocker = folder.Path() / "a-file";
    std::ofstream(blocker) << "not a folder";
    Settings settings;
    settings.log = {true, Utf8(blocker / "logs"), 1};

    ShellRecordingDialog dlg(port, bus, true, nullptr, settings);
    // The log's balloons; this board raises alarms of its own besides.
    const auto logBalloons = [&dlg] {
        std::vector<std::wstring> texts;
        for (const auto& [message, record] : dlg.sent) {
            if (std::wstring(record.szInfoTitle) == L"CSV日志") {
                texts.emplace_back(record.szInfo);
            }
        }
        return texts;
    };
    dlg.Run([&](ScriptedDialog& d) {
        port.defaultByte = 40;
        d.Tick();
        ASSERT_TRUE(PumpUntil([&] { return !closer.boxes.empty(); }, kNoticeMs));
        const std::wstring& text = closer.boxes[0].text;
        EXPECT_EQ(text.rfind(L"CSV日志写入失败，每个记录间隔重试（读数照常）：\n", 0), 0u) << text;
        EXPECT_NE(text.find(blocker.wstring()), std::wstring::npos) << text;
        EXPECT_TRUE(d.Host().Log().Failing());

        port.defaultByte = 41;
        Ticks(d, 3);
        PumpFor(200);
        EXPECT_EQ(closer.boxes.size(), 1u) << "told once";
        EXPECT_EQ(d.BoxText(IDC_CPU_TEMP), L"41");
        EXPECT_TRUE(logBalloons().empty());

        std::filesystem::remove(blocker);
        PumpFor(1100);
        d.Tick();
        EXPECT_FALSE(d.Host().Log().Failing());
        EXPECT_EQ(logBalloons(), std::vector<std::wstring>{L"CSV日志已恢复写入，其间缺 1 行。"});
        EXPECT_EQ(closer.boxes.size(), 1u);
    });
}

} // namespace
