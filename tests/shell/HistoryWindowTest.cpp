// The history window: opened from the File and tray menus, one at a time, following the ticks,
// its window selector and reset, the Stopped state and its kept place.
#include "ModalHarness.h"
#include "support/TempFolder.h"
#include "support/WholeFile.h"

#include "hw/BusArbiter.h"
#include "support/RecordingPortSpace.h"
#include "support/Utf8Paths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr TimeMs kMinuteMs = 60 * 1000;
constexpr TimeMs kHourMs = 60 * kMinuteMs;
const std::wstring kCaption = L"历史曲线";
// What a statistics cell shows when there is no reading for it.
const std::wstring kUnknown = L"--";

// Gives nullptr while no history window is open, so tests can check before and after a command.
HWND HistoryHwnd(const ScriptedDialog& dlg) {
    const CHistoryDlg* history = dlg.HistoryWindow();
    return history != nullptr ? history->m_hWnd : nullptr;
}

// Returning TRUE keeps the enumeration going, so a duplicate window with the same caption is
// counted as 2 rather than stopping at the first.
BOOL CALLBACK CountHistoryWindow(HWND hwnd, LPARAM counted) {
    if (WindowTextOf(hwnd) == kCaption) {
        ++*reinterpret_cast<int*>(counted);
    }
    return TRUE;
}

// Every window of this thread captioned as the history window.
int HistoryWindowCount() {
    // EnumThreadWindows visits only this thread's top-level windows. The owned history window is
    // one of them, so it is counted.
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), &CountHistoryWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// The statistics table's cells for `sensor`: current, minimum, maximum, average.
std::vector<std::wstring> StatisticsRow(HWND history, Sensor sensor) {
    const HWND table = GetDlgItem(history, IDC_HISTORY_STATS);
    std::vector<std::wstring> cells;
    // Columns 1 to 4 are read and column 0 is skipped. The row comes from SensorIndex.
    for (int column = 1; column <= 4; ++column) {
        wchar_t text[64] = {};
        ListView_GetItemText(table, SensorIndex(sensor), column, text, 64);
        cells.push_back(text);
    }
    return cells;
}

void Click(HWND window, int control) {
    // BM_CLICK makes the button send its command to the window, as a user's click would.
    SendMessageW(GetDlgItem(window, control), BM_CLICK, 0, 0);
}

class HistoryWindowTest : public testing::Test {
protected:
    RecordingPortSpace port;
    UnsharedBus bus;
    MessageBoxCloser closer;
};

TEST_F(HistoryWindowTest, BothMenuItemsOpenTheSameOneWindowOwnedByTheDialog) {
    const std::vector<std::pair<const char*, std::vector<UINT>>> cases = {
        {"File twice", {ID_FILE_HISTORY, ID_FILE_HISTORY}},
        {"tray twice", {ID_TRAY_HISTORY, ID_TRAY_HISTORY}},
        {"File then tray", {ID_FILE_HISTORY, ID_TRAY_HISTORY}},
    };
    for (const auto& [name, commands] : cases) {
        SCOPED_TRACE(name);
        // A fresh dialog for each case, so the first command always has to create the window.
        ScriptedDialog dlg(port, bus);
        dlg.Run([&](ScriptedDialog& d) {
            EXPECT_EQ(HistoryHwnd(d), nullptr);
            d.SendMessage(WM_COMMAND, commands[0]);
            const HWND first = HistoryHwnd(d);
            ASSERT_NE(first, nullptr);
            EXPECT_TRUE(IsWindowVisible(first));
            EXPECT_EQ(GetWindow(first, GW_OWNER), d.m_hWnd);
            EXPECT_NE(GetWindowLongW(first, GWL_STYLE) & WS_THICKFRAME, 0) << "resizable";

            d.SendMessage(WM_COMMAND, commands[1]);
            // The second command, from either menu, must bring back the same window and never open
            // another.
            EXPECT_EQ(HistoryHwnd(d), first);
            EXPECT_EQ(HistoryWindowCount(), 1);
            EXPECT_TRUE(IsWindowEnabled(d.m_hWnd)) << "modeless: the dialog goes on";
        });
    }
    EXPECT_TRUE(closer.boxes.empty());
}

TEST_F(HistoryWindowTest, StatisticsFollowTheTicksAndResetStartsThemAfresh) {
    // A temperature register reads as its byte in degrees.
    ScriptedDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        d.SendMessage(WM_COMMAND, ID_FILE_HISTORY);
        const HWND history = HistoryHwnd(d);
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(StatisticsRow(history, Sensor::CpuTemp),
                  (std::vector<std::wstring>{kUnknown, kUnknown, kUnknown, kUnknown}));

        // Every register read returns defaultByte, so all temperature sensors see 48 and then 53.
        // At 53 the SystemTemp row is checked: current 53, minimum 48, maximum 53, average
        // (48+53)/2 = 50.5.
        port.defaultByte = 48;
        d.Tick();
        EXPECT_EQ(StatisticsRow(history, Sensor::CpuTemp),
                  (std::vector<std::wstring>{L"48", L"48", L"48", L"48.0"}));
        port.defaultByte = 53;
        d.Tick();
        EXPECT_EQ(StatisticsRow(history, Sensor::SystemTemp),
                  (std::vector<std::wstring>{L"53", L"48", L"53", L"50.5"}));

        // Reset keeps the current value but clears minimum, maximum and average.
        Click(history, IDC_HISTORY_RESET);
        EXPECT_EQ(StatisticsRow(history, Sensor::CpuTemp),
                  (std::vector<std::wstring>{L"53", kUnknown, kUnknown, kUnknown}));
        EXPECT_TRUE(d.Session().ReadingsHistory().Latest().has_value()) << "the history stays";
        port.defaultByte = 50;
        d.Tick();
        // The first tick after the reset starts the statistics again from 50 alone.
        EXPECT_EQ(StatisticsRow(history, Sensor::CpuTemp),
                  (std::vector<std::wstring>{L"50", L"50", L"50", L"50.0"}));

        // Closed, the window is gone and the ticks go on without it.
        PostMessageW(history, WM_CLOSE, 0, 0);
        // WM_CLOSE was posted, so messages are pumped for up to 5000 ms until the window is
        // destroyed.
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(history); }, 5000));
        EXPECT_EQ(d.HistoryWindow(), nullptr);
        d.Tick();
        // The session still updates its statistics with the window closed. The maximum is 50 and
        // not 53 because the reset cleared it.
        EXPECT_EQ(d.Session().Stats().Of(Sensor::CpuTemp).max, 50.0);
    });
    EXPECT_TRUE(closer.boxes.empty());
}

TEST_F(HistoryWindowTest, WindowSelectorSetsTheSpanShown) {
    // 5 minutes comes last, so returning to the initial span is checked after the other two.
    const std::vector<std::pair<int, TimeMs>> cases = {
        {IDC_HISTORY_1H, kHourMs},
        {IDC_HISTORY_24H, 24 * kHourMs},
        {IDC_HISTORY_5MIN, 5 * kMinuteMs},
    };
    ScriptedDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        d.SendMessage(WM_COMMAND, ID_FILE_HISTORY);
        const HWND history = HistoryHwnd(d);
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(d.HistoryWindow()->Span(), 5 * kMinuteMs) << "at first";
        EXPECT_EQ(IsDlgButtonChecked(history, IDC_HISTORY_5MIN), BST_CHECKED);
        for (const auto& [button, span] : cases) {
            SCOPED_TRACE(button);
            Click(history, button);
            EXPECT_EQ(d.HistoryWindow()->Span(), span);
            EXPECT_EQ(IsDlgButtonChecked(history, button), BST_CHECKED);
        }
    });
}

TEST_F(HistoryWindowTest, WithoutPortAccessTheWindowOpensAndSaysThereAreNoReadings) {
    // With port access refused, the dialog shows one message box at startup, checked below.
    port.grantAccess = false;
    ScriptedDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        ASSERT_EQ(closer.boxes.size(), 1u) << "the refusal";
        d.SendMessage(WM_COMMAND, ID_FILE_HISTORY);
        const HWND history = HistoryHwnd(d);
        ASSERT_NE(history, nullptr);
        const HWND why = GetDlgItem(history, IDC_HISTORY_EMPTY);
        EXPECT_TRUE(IsWindowVisible(why));
        EXPECT_EQ(WindowTextOf(why), L"没有读数：端口访问未获准。");
        // Instead of plots, the window shows the reason there are no readings.
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(history, IDC_HISTORY_PLOTS)));
        EXPECT_EQ(StatisticsRow(history, Sensor::CpuFan),
                  (std::vector<std::wstring>{kUnknown, kUnknown, kUnknown, kUnknown}));
    });
    // Opening the history window adds no second box.
    EXPECT_EQ(closer.boxes.size(), 1u);
}

TEST_F(HistoryWindowTest, PlaceAndSizeAreKeptInTheSettingsFile) {
    const TempFolder folder;
    SettingsFile file(Utf8(folder.Path() / "settings.json"));
    // Left 90, top 70, width 700 and height 560, written as left, top, right and bottom.
    const RECT placed{90, 70, 90 + 700, 70 + 560};
    ScriptedDialog dlg(port, bus);
    dlg.UseSettingsFile(file, {});
    dlg.Run([&](ScriptedDialog& d) {
        d.SendMessage(WM_COMMAND, ID_FILE_HISTORY);
        const HWND first = HistoryHwnd(d);
        ASSERT_NE(first, nullptr);
        SetWindowPos(first, nullptr, placed.left, placed.top, placed.right - placed.left,
                     placed.bottom - placed.top, SWP_NOZORDER);
        SendMessageW(first, WM_CLOSE, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(first); }, 5000));

        std::ifstream saved(PathOf(file.Path()));
        // The saved section is expected to hold exactly the rectangle set above: 90, 70, 700 and
        // 560.
        const auto section = nlohmann::json::parse(saved).at("history_window");
        EXPECT_EQ(section,
                  (nlohmann::json{{"left", 90}, {"top", 70}, {"width", 700}, {"height", 560}}));

        // Reopening, this time from the tray, must restore the exact rectangle saved on close.
        d.SendMessage(WM_COMMAND, ID_TRAY_HISTORY);
        RECT reopened{};
        GetWindowRect(HistoryHwnd(d), &reopened);
        EXPECT_TRUE(EqualRect(&reopened, &placed)) << reopened.left << "," << reopened.top << " "
                                                   << reopened.right << "," << reopened.bottom;
    });
    EXPECT_TRUE(closer.boxes.empty());
}

// Closing the window keeps its place and nothing else: an edit made on disk while the program ran
// stays, and a file that did not load cleanly is left exactly as it is.
TEST_F(HistoryWindowTest, KeepingThePlaceLeavesTheRestOfTheFileAsItIs) {
    // atStart is loaded before the run, meanwhile is written to disk while the window is open, and
    // placeKept tells whether a history_window section is expected after closing.
    const struct {
        const char* what;
        std::string atStart;
        std::string meanwhile;
        bool placeKept;
    } cases[] = {
        {"edited meanwhile", R"({"alarms": {"cpu_temp": {"high": 75}}})",
         R"({"alarms": {"cpu_temp": {"high": 80}}, "note": "mine"})", true},
        {"not JSON", R"({"alarms": )", R"({"alarms": )", false},
        {"an impossible value", R"({"alarms": {"cpu_temp": {"clear": 90}}})",
         R"({"alarms": {"cpu_temp": {"clear": 90}}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        const auto path = folder.Path() / "settings.json";
        WriteWholeFile(path, c.atStart);
        SettingsFile file(Utf8(path));
        // Loaded before the dialog takes the file, so a file that fails to load fails here.
        file.Load();
        ScriptedDialog dlg(port, bus);
        dlg.UseSettingsFile(file, {});
        dlg.Run([&](ScriptedDialog& d) {
            d.SendMessage(WM_COMMAND, ID_FILE_HISTORY);
            const HWND history = HistoryHwnd(d);
            ASSERT_NE(history, nullptr);
            // The edit on disk comes after the window opens and before its close triggers the
            // save.
            WriteWholeFile(path, c.meanwhile);
            SendMessageW(history, WM_CLOSE, 0, 0);
            ASSERT_TRUE(PumpUntil([&] { return !IsWindow(history); }, 5000));
        });
        const std::string saved = ReadWholeFile(path);
        // When the file did not load cleanly, the file on disk must be untouched and no
        // settings.json.bad copy made.
        if (!c.placeKept) {
            EXPECT_EQ(saved, c.meanwhile);
            EXPECT_FALSE(std::filesystem::exists(folder.Path() / "settings.json.bad"));
            continue;
        }
        const auto document = nlohmann::json::parse(saved);
        // The value and note written to disk meanwhile survive next to the new section, so the
        // save starts from the file as it is on disk, not from what was loaded.
        EXPECT_EQ(document.at("alarms").at("cpu_temp").at("high"), 80);
        EXPECT_EQ(document.at("note"), "mine");
        EXPECT_TRUE(document.contains("history_window")) << saved;
    }
    EXPECT_TRUE(closer.boxes.empty());
}

// The main dialog, noting whether the history window was still open when the script host's
// first end message came: anything posted before it has been through the dialog's own loop.
class EndWatchingDialog : public ScriptedDialog {
public:
    using ScriptedDialog::ScriptedDialog;

    // Stays empty until the first end message arrives; a value of false means that message came
    // after the window had closed.
    std::optional<bool> historyOpenAtEnd;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Only the first end message is recorded.
        if (message == kEndScriptMessage && !historyOpenAtEnd) {
            historyOpenAtEnd = HistoryWindow() != nullptr;
        }
        return ScriptedDialog::WindowProc(message, wParam, lParam);
    }
};

TEST_F(HistoryWindowTest, EscapeClosesTheWindowWhileTheDialogsLoopRuns) {
    EndWatchingDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        d.SendMessage(WM_COMMAND, ID_FILE_HISTORY);
        const HWND history = HistoryHwnd(d);
        ASSERT_NE(history, nullptr);
        const HWND focus = GetDlgItem(history, IDC_HISTORY_RESET);
        SetFocus(focus);
        // Posted, not sent, so the key goes through the dialog's own message loop before the
        // script's end message arrives.
        PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    // Comparing with false also fails if the end message was never seen.
    EXPECT_EQ(dlg.historyOpenAtEnd, false);
}

} // namespace
