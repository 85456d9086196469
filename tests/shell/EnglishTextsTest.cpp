// The window program in English: every window, menu and balloon speaks English, every label
// fits its control, and Chinese comes back whole when asked.
#include "LabelFit.h"
#include "ModalHarness.h"
#include "NoLogonTask.h"

#include "framework/CMenu.h"
#include "hw/BusArbiter.h"
#include "support/RecordingPortSpace.h"
#include "ui/about/AboutDlg.h"
#include "ui/notices/AlarmNotices.h"
#include "ui/options/OptionsDlg.h"
#include "ui/text/ProgramLanguage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD kOpenMs = 3000;

// Every test here starts in English; TearDown puts Chinese back so later tests in the same process
// are not left in English.
class EnglishTextsTest : public testing::Test {
protected:
    void SetUp() override { UseProgramLanguage(UiLanguage::English); }
    void TearDown() override { UseProgramLanguage(UiLanguage::Chinese); }

    RecordingPortSpace port;
    UnsharedBus bus;
};

// Both lists are expected empty, so a failure prints the offending Chinese strings or the labels
// that do not fit.
void ExpectEnglishAndFitting(HWND window) {
    EXPECT_EQ(ChineseTexts(window), std::vector<std::wstring>());
    EXPECT_EQ(LabelsThatDoNotFit(window), std::vector<std::wstring>());
}

TEST_F(EnglishTextsTest, TheMainWindowItsMenusAndItsHistoryWindowSpeakEnglish) {
    // Collects any message box that appears during the run; the closing check expects none.
    MessageBoxCloser closer;
    ScriptedDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        EXPECT_EQ(WindowTextOf(d.m_hWnd), L"Wocen board monitor");
        EXPECT_EQ(WindowTextOf(d.GetDlgItem(IDC_CPU_FAN)), L"no fan") << "the boxes' words too";
        ExpectEnglishAndFitting(d.m_hWnd);
        EXPECT_EQ(ChineseMenuItems(GetMenu(d.m_hWnd)), std::vector<std::wstring>());
        wchar_t about[64] = {};
        // The About item is found by its command ID, because its position in the system menu is
        // not fixed by this code.
        GetMenuStringW(GetSystemMenu(d.m_hWnd, FALSE), IDM_ABOUTBOX, about, 64, MF_BYCOMMAND);
        EXPECT_STREQ(about, L"&About Sorvane...");
        // The tray menu is not attached to the dialog, so it is loaded from the resources on its
        // own and destroyed after the check.
        CMenu tray;
        ASSERT_TRUE(tray.LoadMenu(IDR_TRAY_MENU));
        EXPECT_EQ(ChineseMenuItems(tray.m_hMenu), std::vector<std::wstring>());
        tray.DestroyMenu();

        d.SendMessage(WM_COMMAND, ID_FILE_HISTORY);
        ASSERT_NE(d.HistoryWindow(), nullptr);
        ExpectEnglishAndFitting(d.HistoryWindow()->m_hWnd);
    });
    EXPECT_TRUE(closer.boxes.empty());
}

TEST_F(EnglishTextsTest, TheOptionsWindowSpeaksEnglishAndItsLabelsFit) {
    NoLogonTask noTask;
    ScriptHost<COptionsDlg> options(Settings{}, nullptr, noTask);
    options.Run([&] {
        EXPECT_EQ(WindowTextOf(options.m_hWnd), L"Options");
        EXPECT_EQ(WindowTextOf(options.GetDlgItem(IDC_OPT_LANGUAGE)), L"English");
        ExpectEnglishAndFitting(options.m_hWnd);
    });
}

TEST_F(EnglishTextsTest, TheAboutBoxSpeaksEnglish) {
    ScriptHostDialog host;
    host.Run([&] {
        // The checks run inside the box's modal loop.
        const AboutBoxCloser closer([](HWND box) {
            EXPECT_EQ(WindowTextOf(box), L"About the board monitor");
            ExpectEnglishAndFitting(box);
        });
        RunAboutBox();
        // Exactly one box must have reached the callback, or the checks inside it never ran.
        EXPECT_EQ(closer.boxes.size(), 1u);
    });
}

TEST_F(EnglishTextsTest, BalloonsSpeakEnglish) {
    using enum AlarmEvent::Change;
    // Balloon texts are compared as Notice values, with no window involved.
    EXPECT_EQ(AlarmNotice({Raised, Sensor::CpuTemp, AlarmKind::High, 72, 70, 0}),
              (Notice{"CPU temperature too high", "CPU temperature 72 ℃, limit 70 ℃"}));
    EXPECT_EQ(AlarmNotice({Raised, Sensor::SystemFan, AlarmKind::Stopped, 0, 600, 0}),
              (Notice{"System fan too low", "System fan 0 rpm, limit 600 rpm"}));
    EXPECT_EQ(
        GuardNotice({GuardEvent::Outcome::Restored, 86, 0}),
        (Notice{"Thermal guard", "CPU temperature 86 ℃, the CPU voltage is back at its default."}));
}

TEST_F(EnglishTextsTest, ChineseComesBackWholeWhenAskedAgain) {
    // Switches back before the dialog is built, so the dialog must load Chinese texts after SetUp
    // made English current.
    UseProgramLanguage(UiLanguage::Chinese);
    ScriptedDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        EXPECT_EQ(WindowTextOf(d.m_hWnd), L"主板监控软件沃岑版");
        wchar_t file[32] = {};
        // Position 0 is the first top-level item of the menu bar.
        GetMenuStringW(GetMenu(d.m_hWnd), 0, file, 32, MF_BYPOSITION);
        EXPECT_STREQ(file, L"文件(&F)");
    });
}

} // namespace
