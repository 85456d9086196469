/*
 * Drives the main dialog through ScriptedDialog against a RecordingPortSpace and a bus arbiter,
 * and checks its template, menus, caption, start-up chipset read-back, refresh ticks, voltage
 * commands, refusals and exit paths. Each test builds a dialog on the fixture's port space and
 * bus, then calls Run with a script that acts on the live window. Assertions inside the script see
 * the running dialog, and those after Run see what the dialog left behind. Port traces are either
 * compared event by event or decoded into SMBus transactions by the helpers below.
 * MessageBoxCloser records the message boxes the dialog raises, so tests can check their count,
 * owner, caption and text.
 */
#include "ModalHarness.h"

#include "app/Sorvane.h"
#include "framework/CMenu.h"
#include "hw/BusArbiter.h"
#include "support/RecordingPortSpace.h"
#include "support/SmbusTransactions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

// The start-up test expects the first tick to begin with a write of 0x4E here, and TouchesPort
// over this port and the next one tells tick traffic apart from SMBus traffic.
constexpr int kHwmIndex = 0x295;
// The host controller's sixteen ports.
constexpr int kSmbusFirst = kProtocolPort;
constexpr int kSmbusLast = kProtocolPort + 15;

// The eight edit boxes in tab order; TemplateAsCreated walks the tab chain in this order, and
// BoxTexts reads them in it, so comparisons with kInitialTexts line up index by index.
constexpr std::array<int, 8> kBoxIds = {IDC_CPU_TEMP, IDC_SYS_TEMP, IDC_CPU_VOLT, IDC_CPU_FAN,
                                        IDC_SYS_FAN,  IDC_12V,      IDC_MEM_VOLT, IDC_CHIPSET_VOLT};
// Index-matched to kBoxIds: the temperature boxes start at 0, the fan boxes start with a
// placeholder text and the voltage boxes start empty.
const std::array<std::wstring, 8> kInitialTexts = {L"0",        L"0", L"", L"没有风扇",
                                                   L"没有风扇", L"",  L"", L""};

// Reads all eight boxes in kBoxIds order, so comparing the whole panel with InitialTexts shows at
// once which box changed.
std::vector<std::wstring> BoxTexts(const ScriptedDialog& dlg) {
    std::vector<std::wstring> texts;
    for (int id : kBoxIds) {
        texts.push_back(dlg.BoxText(id));
    }
    return texts;
}

// Copies the array into a vector so that EXPECT_EQ can compare it directly with the result of
// BoxTexts.
std::vector<std::wstring> InitialTexts() {
    return {kInitialTexts.begin(), kInitialTexts.end()};
}

// The (register, value) pairs that the SMBus write transactions in `trace` sent to the regulator.
std::vector<std::pair<int, int>> RegulatorWrites(const std::vector<PortEvent>& trace) {
    // Keeps only write transactions, in the order DecodeSmbus returns them, so a test can compare
    // the exact write sequence of one command.
    std::vector<std::pair<int, int>> writes;
    for (const SmbusTransaction& transaction : DecodeSmbus(trace)) {
        if (transaction.kind == SmbusTransaction::Kind::Write) {
            writes.emplace_back(transaction.command, *transaction.value);
        }
    }
    return writes;
}

// True when any read or write falls in [first, last]; sleep events are skipped whatever their port
// field holds.
bool TouchesPort(const std::vector<PortEvent>& trace, int first, int last) {
    return std::any_of(trace.begin(), trace.end(), [&](const PortEvent& event) {
        return event.kind != PortEvent::Kind::Sleep && event.port >= first && event.port <= last;
    });
}

// Refuses Acquire for one bus and grants every other bus. Release does nothing, so the refused bus
// stays refused for the whole life of the dialog, which stands for a bus held elsewhere.
class RefusingArbiter : public BusArbiter {
public:
    explicit RefusingArbiter(Bus refused) : m_refused(refused) {}
    bool Acquire(Bus bus) override { return bus != m_refused; }
    void Release(Bus) override {}

private:
    Bus m_refused;
};

// gtest builds a fresh fixture for each test, so each test starts with an empty trace and no
// recorded message boxes.
class MainDialogTest : public testing::Test {
protected:
    // Tests set defaultByte as the answer to every read, set grantAccess to refuse port access,
    // and read or clear trace.
    RecordingPortSpace port;
    UnsharedBus bus;
    MessageBoxCloser closer;
};

TEST_F(MainDialogTest, TemplateAsCreated) {
    struct Control {
        int id;
        const wchar_t* className;
        const wchar_t* text;
    };
    const std::vector<Control> expected = {
        {-1, L"Static", L"CPU温度  ℃"},
        {IDC_CPU_TEMP, L"Edit", L"0"},
        {-1, L"Static", L"系统温度  ℃"},
        {IDC_SYS_TEMP, L"Edit", L"0"},
        {-1, L"Static", L"CPU电压  V"},
        {IDC_CPU_VOLT, L"Edit", L""},
        {-1, L"Static", L"CPU风扇转速  转/min"},
        {IDC_CPU_FAN, L"Edit", L"没有风扇"},
        {-1, L"Button", L"温度监控"},
        {-1, L"Button", L"电压监控"},
        {-1, L"Button", L"风扇转速监控"},
        {-1, L"Static", L"系统风扇转速 转/min"},
        {IDC_SYS_FAN, L"Edit", L"没有风扇"},
        {-1, L"Static", L"+12伏电压  V"},
        {IDC_12V, L"Edit", L""},
        {-1, L"Static", L"内存电压  V"},
        {IDC_MEM_VOLT, L"Edit", L""},
        {-1, L"Static", L"芯片组电压  V"},
        {IDC_CHIPSET_VOLT, L"Edit", L""},
    };
    ScriptedDialog dlg(port, bus);
    dlg.WithRefreshTimer();
    dlg.Run([&](ScriptedDialog& d) {
        // A true result proves the timer existed; killing it keeps ticks from rewriting the edit
        // texts while they are compared.
        ASSERT_TRUE(d.KillTimer(IDT_REFRESH)) << "the refresh timer runs";
        const HWND hwnd = d.m_hWnd;
        EXPECT_EQ(WindowTextOf(hwnd), L"主板监控软件沃岑版");
        const auto style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
        // The template's 0x90CA00C0.
        constexpr DWORD kTemplateStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                         WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT;
        // Only the template bits are masked in, so extra styles added by the system cannot fail
        // the check; the next line requires that the window cannot be resized or maximised.
        EXPECT_EQ(style & kTemplateStyle, kTemplateStyle);
        EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
        EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
        EXPECT_NE(GetMenu(hwnd), nullptr);

        std::vector<HWND> children;
        // Sibling order follows creation order, which is template order, so children[i] pairs with
        // expected[i].
        for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            children.push_back(c);
        }
        ASSERT_EQ(children.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            // The cast to short makes a 16-bit id of 0xFFFF compare equal to the -1 used for
            // unnamed statics.
            EXPECT_EQ(static_cast<short>(GetDlgCtrlID(children[i])), expected[i].id);
            // Compared without case because class names such as Static may be reported in a
            // different case.
            EXPECT_EQ(_wcsicmp(ClassName(children[i]).c_str(), expected[i].className), 0);
            EXPECT_EQ(WindowTextOf(children[i]), expected[i].text);
        }

        // Starting at the CPU temperature box, each further tab step must land on the next id of
        // kBoxIds.
        HWND tab = d.GetDlgItem(IDC_CPU_TEMP);
        for (int id : kBoxIds) {
            EXPECT_EQ(GetDlgCtrlID(tab), id);
            tab = GetNextDlgTabItem(hwnd, tab, FALSE);
        }
        EXPECT_EQ(GetFocus(), d.GetDlgItem(IDC_CPU_TEMP));

        RECT window{};
        GetWindowRect(hwnd, &window);
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // Sums of opposite edges check centring without knowing the window size. For example, a
        // work area from 0 to 1920 and a window from 660 to 1260 both sum to 1920. The tolerance
        // of 2 allows for rounding when the sizes are odd.
        EXPECT_NEAR(window.left + window.right, work.left + work.right, 2);
        EXPECT_NEAR(window.top + window.bottom, work.top + work.bottom, 2);

        CMenu* sysMenu = d.GetSystemMenu(FALSE);
        const int last = sysMenu->GetMenuItemCount() - 1;
        // About must be the last item of the system menu, with a separator directly above it.
        EXPECT_EQ(sysMenu->GetMenuItemID(last), static_cast<UINT>(IDM_ABOUTBOX));
        wchar_t about[64] = {};
        GetMenuStringW(sysMenu->m_hMenu, last, about, 64, MF_BYPOSITION);
        EXPECT_STREQ(about, L"关于 Sorvane(&A)...");
        EXPECT_TRUE(GetMenuState(sysMenu->m_hMenu, last - 1, MF_BYPOSITION) & MF_SEPARATOR);
    });
    // A normal start raises no message box at all.
    EXPECT_TRUE(closer.boxes.empty());
}

// Each rail's popup: its default, a separator, its values in volts, each under its command id.
TEST_F(MainDialogTest, VoltageMenuListsEveryRailsSettingsUnderTheirIds) {
    struct Item {
        UINT id; // 0 for a separator
        const wchar_t* text;
    };
    struct Popup {
        const wchar_t* text;
        std::vector<Item> items;
    };
    const std::vector<Popup> expected = {
        {L"CPU电压",
         {{ID_CPU_DEFAULT, L"默认"},
          {0, L""},
          {ID_CPU_1340, L"1.340伏"},
          {ID_CPU_1365, L"1.365伏"},
          {ID_CPU_1390, L"1.390伏"},
          {ID_CPU_1415, L"1.415伏"},
          {ID_CPU_1440, L"1.440伏"},
          {ID_CPU_1465, L"1.465伏"},
          {ID_CPU_1490, L"1.490伏"},
          {ID_CPU_1515, L"1.515伏"},
          {ID_CPU_1540, L"1.540伏"}}},
        {L"内存电压",
         {{ID_MEM_DEFAULT, L"默认电压"},
          {0, L""},
          {ID_MEM_PLUS30, L"+ 0.03伏"},
          {ID_MEM_PLUS60, L"+ 0.06伏"},
          {ID_MEM_PLUS90, L"+ 0.09伏"}}},
        {L"芯片组电压",
         {{ID_CHIPSET_DEFAULT, L"默认电压"},
          {0, L""},
          {ID_CHIPSET_PLUS30, L"+ 0.03伏"},
          {ID_CHIPSET_PLUS60, L"+ 0.06伏"},
          {ID_CHIPSET_PLUS90, L"+ 0.09伏"}}},
    };
    // Reads an item by position into a zeroed 64-character buffer; a separator gives an empty
    // string, which matches the empty text expected for separators.
    const auto textAt = [](HMENU menu, int position) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
        return std::wstring(text);
    };
    ScriptedDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        // The voltage menu is the second popup of the menu bar, at position 1.
        const HMENU voltage = GetSubMenu(GetMenu(d.m_hWnd), 1);
        EXPECT_EQ(textAt(GetMenu(d.m_hWnd), 1), L"调压(&V)");
        ASSERT_EQ(GetMenuItemCount(voltage), static_cast<int>(expected.size()));
        for (int p = 0; p < static_cast<int>(expected.size()); ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(textAt(voltage, p), expected[p].text);
            const HMENU popup = GetSubMenu(voltage, p);
            const std::vector<Item>& items = expected[p].items;
            ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(items.size()));
            for (int i = 0; i < static_cast<int>(items.size()); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(GetMenuItemID(popup, i), items[i].id);
                EXPECT_EQ(textAt(popup, i), items[i].text);
                // An item must be a separator exactly when its expected id is 0.
                EXPECT_EQ(
                    (GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) != 0,
                    items[i].id == 0);
            }
        }
    });
}

TEST_F(MainDialogTest, SimulatedCaptionIsMarked) {
    // The third constructor argument turns on the mode whose caption carries the extra suffix.
    ScriptedDialog dlg(port, bus, true);
    dlg.Run(
        [](ScriptedDialog& d) { EXPECT_EQ(WindowTextOf(d.m_hWnd), L"主板监控软件沃岑版 (模拟)"); });
}

// The chipset read-back comes first; the first tick arrives from the timer only afterwards.
TEST_F(MainDialogTest, StartupReadsChipsetBeforeTheFirstTick) {
    port.defaultByte = kDone; // status "done, no error"; the data port answers 0x80 as well
    ScriptedDialog dlg(port, bus);
    dlg.WithRefreshTimer();
    dlg.Run([&](ScriptedDialog& d) {
        // No tick has run yet, so every box still holds its template text.
        EXPECT_EQ(BoxTexts(d), InitialTexts());
        // Pumps messages for up to 5000 ms until the first access to the kHwmIndex pair, which
        // marks the first tick.
        ASSERT_TRUE(
            PumpUntil([&] { return TouchesPort(port.trace, kHwmIndex, kHwmIndex + 1); }, 5000));
        // The trace must open with the address, command and protocol writes, separated by sleeps,
        // then a status read and a data read, both answered with kDone from defaultByte.
        const std::vector<PortEvent> chipsetRead = {
            PortOut(kAddressPort, 0x9C),  PortSleep(10),
            PortOut(kCommandPort, 0x12),  PortSleep(10),
            PortOut(kProtocolPort, 0x07), PortSleep(50),
            PortIn(kStatusPort, kDone),   PortIn(kDataPort, kDone)};
        ASSERT_GT(port.trace.size(), chipsetRead.size());
        EXPECT_TRUE(std::equal(chipsetRead.begin(), chipsetRead.end(), port.trace.begin()));
        // The event right after the read-back must be the tick's first write, which proves that
        // the read-back finished before any tick traffic.
        EXPECT_EQ(port.trace[chipsetRead.size()], PortOut(kHwmIndex, 0x4E));
        // The data byte 0x80 read back at start-up gives 1.33, the same text the 0x80 chipset
        // setting produces in the voltage-command table.
        EXPECT_EQ(d.BoxText(IDC_CHIPSET_VOLT), L"1.33");
    });
    // Start-up must initialise the port space exactly once.
    EXPECT_EQ(port.initializeCalls, 1);
}

TEST_F(MainDialogTest, RefusedPortAccessStopsWithOneMessage) {
    // With access refused, start-up must start no timer, touch no port and show exactly one
    // message.
    port.grantAccess = false;
    ScriptedDialog dlg(port, bus);
    dlg.WithRefreshTimer();
    dlg.Run([&](ScriptedDialog& d) {
        EXPECT_FALSE(d.KillTimer(IDT_REFRESH)) << "no refresh timer";
        // Pumps for 1.2 s so that any late tick or second message would show up.
        PumpFor(1200);
        EXPECT_EQ(BoxTexts(d), InitialTexts());
        ASSERT_EQ(closer.boxes.size(), 1u);
        EXPECT_EQ(closer.boxes[0].owner, d.m_hWnd);
    });
    ASSERT_EQ(closer.boxes.size(), 1u);
    EXPECT_EQ(closer.boxes[0].caption, L"shell_tests");
    EXPECT_EQ(closer.boxes[0].text, L"Winio 初始化失败!磐测助手无法正常运行。");
    // Not even the chipset read-back may run without access.
    EXPECT_TRUE(port.trace.empty());
}

// Counts the texts set on one subclassed control.
int g_setTexts = 0;
// Holds the box's previous window procedure; CountSetTexts forwards every message to it, so the
// box keeps working while its texts are counted.
WNDPROC g_countedControlProc = nullptr;

LRESULT CALLBACK CountSetTexts(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only WM_SETTEXT is counted; every other message passes through uncounted.
    g_setTexts += message == WM_SETTEXT ? 1 : 0;
    return CallWindowProcW(g_countedControlProc, hwnd, message, wParam, lParam);
}

TEST_F(MainDialogTest, TickPushesThreeTimesAndSetsOnlyChangedTexts) {
    port.defaultByte = kDone;
    ScriptedDialog dlg(port, bus);
    dlg.WithRefreshTimer();
    dlg.Run([&](ScriptedDialog& d) {
        ASSERT_TRUE(d.KillTimer(IDT_REFRESH));
        g_setTexts = 0;
        // Subclassing after the timer is killed means only texts set by the two explicit ticks are
        // counted.
        g_countedControlProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            d.GetDlgItem(IDC_CPU_TEMP), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountSetTexts)));
        // Each tick must raise pushes by exactly three, whether or not any text changes.
        const int pushesBefore = d.pushes;
        d.Tick();
        EXPECT_EQ(d.pushes - pushesBefore, 3);
        // Every read returns kDone, which is 0x80, so the CPU temperature shows as 128 and is set
        // once.
        EXPECT_EQ(d.BoxText(IDC_CPU_TEMP), L"128");
        EXPECT_EQ(g_setTexts, 1);
        d.Tick();
        EXPECT_EQ(d.pushes - pushesBefore, 6);
        EXPECT_EQ(g_setTexts, 1) << "an unchanged reading is not set again";
    });
}

TEST_F(MainDialogTest, BusesHeldElsewhereSkipTheTickAndTheChipsetReadBack) {
    port.defaultByte = kDone;
    // With the hardware-monitor bus refused, a tick must neither touch any port nor change any
    // box.
    RefusingArbiter chipTaken(BusArbiter::Bus::HardwareMonitor);
    ScriptedDialog skipping(port, chipTaken);
    skipping.Run([&](ScriptedDialog& d) {
        // Clears the start-up traffic so that only the tick's events are left in the trace.
        port.trace.clear();
        d.Tick();
        EXPECT_TRUE(port.trace.empty()) << "the tick waits for its bus";
        EXPECT_EQ(BoxTexts(d), InitialTexts());
    });

    port.trace.clear();
    // With the SMBus refused, start-up skips the chipset read-back, while ticks still read and
    // fill the temperature box.
    RefusingArbiter smbusTaken(BusArbiter::Bus::Smbus);
    ScriptedDialog unknownChipset(port, smbusTaken);
    unknownChipset.Run([&](ScriptedDialog& d) {
        EXPECT_FALSE(TouchesPort(port.trace, kSmbusFirst, kSmbusLast));
        d.Tick();
        EXPECT_EQ(d.BoxText(IDC_CPU_TEMP), L"128");
        // The chipset box stays empty because the read-back never ran.
        EXPECT_EQ(d.BoxText(IDC_CHIPSET_VOLT), L"") << "the chipset step is unknown";
    });
}

// One menu command, the exact (command, value) writes it must send, and, for chipset commands, the
// chipset text expected after the next tick; nullptr means the box is not checked.
struct VoltageCase {
    UINT id;
    std::vector<std::pair<int, int>> writes;
    const wchar_t* chipsetText; // the chipset box after the next tick, for chipset commands
};

TEST_F(MainDialogTest, VoltageCommandsWriteTheRegulator) {
    // The CPU settings write register 0x02 with a value falling by one per 0.025 V step, from 9
    // for 1.340 V to 1 for 1.540 V, and then write 0x80 and 0x02 to register 0x00; the CPU default
    // writes only 0 to register 0x00. The memory and chipset settings share the first two writes
    // and differ only in the value for 0x12. For the chipset, 0xB0, 0x90, 0xA0 and 0x80 give 1.24,
    // 1.27, 1.30 and 1.33.
    const std::vector<VoltageCase> cases = {
        {ID_CPU_DEFAULT, {{0x00, 0x00}}, nullptr},
        {ID_CPU_1340, {{0x02, 9}, {0x00, 0x80}, {0x00, 0x02}}, nullptr},
        {ID_CPU_1365, {{0x02, 8}, {0x00, 0x80}, {0x00, 0x02}}, nullptr},
        {ID_CPU_1390, {{0x02, 7}, {0x00, 0x80}, {0x00, 0x02}}, nullptr},
        {ID_CPU_1415, {{0x02, 6}, {0x00, 0x80}, {0x00, 0x02}}, nullptr},
        {ID_CPU_1440, {{0x02, 5}, {0x00, 0x80}, {0x00, 0x02}}, nullptr},
        {ID_CPU_1465, {{0x02, 4}, {0x00, 0x80}, {0x00, 0x02}}, nullptr},
        {ID_CPU_1490, {{0x02, 3}, {0x00, 0x80}, {0x00, 0x02}}, nullptr},
        {ID_CPU_1515, {{0x02, 2}, {0x00, 0x80}, {0x00, 0x02}}, nullptr},
        {ID_CPU_1540, {{0x02, 1}, {0x00, 0x80}, {0x00, 0x02}}, nullptr},
        {ID_MEM_DEFAULT, {{0x1A, 0}, {0x10, 0x80}, {0x12, 0x83}}, nullptr},
        {ID_MEM_PLUS30, {{0x1A, 0}, {0x10, 0x80}, {0x12, 0x82}}, nullptr},
        {ID_MEM_PLUS60, {{0x1A, 0}, {0x10, 0x80}, {0x12, 0x81}}, nullptr},
        {ID_MEM_PLUS90, {{0x1A, 0}, {0x10, 0x80}, {0x12, 0x80}}, nullptr},
        {ID_CHIPSET_DEFAULT, {{0x1A, 0}, {0x10, 0x80}, {0x12, 0xB0}}, L"1.24"},
        {ID_CHIPSET_PLUS30, {{0x1A, 0}, {0x10, 0x80}, {0x12, 0x90}}, L"1.27"},
        {ID_CHIPSET_PLUS60, {{0x1A, 0}, {0x10, 0x80}, {0x12, 0xA0}}, L"1.30"},
        {ID_CHIPSET_PLUS90, {{0x1A, 0}, {0x10, 0x80}, {0x12, 0x80}}, L"1.33"},
    };
    port.defaultByte = kDone;
    ScriptedDialog dlg(port, bus);
    dlg.WithRefreshTimer();
    dlg.Run([&](ScriptedDialog& d) {
        ASSERT_TRUE(d.KillTimer(IDT_REFRESH));
        for (const VoltageCase& c : cases) {
            SCOPED_TRACE(c.id);
            // Cleared before each command so that each command's writes are compared on their own.
            port.trace.clear();
            // SendMessage returns only after the handler has run, so the writes are complete when
            // the trace is checked.
            d.SendMessage(WM_COMMAND, c.id);
            EXPECT_EQ(RegulatorWrites(port.trace), c.writes);
            // A voltage command must not touch the kHwmIndex pair.
            EXPECT_FALSE(TouchesPort(port.trace, kHwmIndex, kHwmIndex + 1));
            if (c.chipsetText != nullptr) {
                // The chipset box only picks up the new setting on a tick.
                d.Tick();
                EXPECT_EQ(d.BoxText(IDC_CHIPSET_VOLT), c.chipsetText);
            }
        }
    });
    EXPECT_TRUE(closer.boxes.empty());
}

// A batch of commands that must be refused: the access grant, whether the SMBus is held elsewhere,
// the byte every read returns, the commands, the single message each must raise, and whether SMBus
// ports are reached before the refusal.
struct RefusalCase {
    const char* name;
    bool grantAccess;
    bool smbusBusy;
    int statusByte;
    std::vector<UINT> ids;
    const wchar_t* message;
    bool touchesSmbus;
};

// Each message box costs seconds under the emulator, so each case tries a few commands.
TEST_F(MainDialogTest, VoltageCommandsThatCannotRunSayWhy) {
    const std::vector<RefusalCase> cases = {
        {"stopped",
         false,
         false,
         kDone,
         {ID_CPU_1340, ID_CHIPSET_PLUS60},
         L"端口访问未获准，无法调节电压。",
         false},
        {"smbus busy",
         true,
         true,
         kDone,
         {ID_MEM_PLUS30},
         L"SMBus 正被其他程序占用，请稍后再试。",
         false},
        {"regulator silent",
         true,
         false,
         0x00,
         {ID_CPU_DEFAULT},
         L"调压失败：稳压器没有响应，设置未完成。",
         true},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own port space and arbiter, so its access grant and bus refusal apply
        // from start-up onwards.
        RecordingPortSpace space;
        space.grantAccess = c.grantAccess;
        // In the silent case, 0x00 never equals kDone, the status byte the successful tests use
        // for "done, no error".
        space.defaultByte = c.statusByte;
        RefusingArbiter smbusTaken(BusArbiter::Bus::Smbus);
        // The refusing arbiter is used only in the busy case; otherwise the fixture's bus is used.
        BusArbiter& arbiter = c.smbusBusy ? static_cast<BusArbiter&>(smbusTaken) : bus;
        ScriptedDialog dlg(space, arbiter);
        dlg.Run([&](ScriptedDialog& d) {
            for (UINT id : c.ids) {
                SCOPED_TRACE(id);
                space.trace.clear();
                // Cleared before each command so that each command must raise exactly one message
                // of its own.
                closer.boxes.clear();
                d.SendMessage(WM_COMMAND, id);
                ASSERT_EQ(closer.boxes.size(), 1u);
                EXPECT_EQ(closer.boxes[0].text, c.message);
                EXPECT_EQ(closer.boxes[0].owner, d.m_hWnd);
                // Only the silent case reaches the SMBus ports; the refusals for access and for a
                // busy bus stop before any SMBus access.
                EXPECT_EQ(TouchesPort(space.trace, kSmbusFirst, kSmbusLast), c.touchesSmbus);
            }
        });
    }
}

// An action that ends the dialog, the end code Run must return, and whether the box values must
// have been pulled into the panel before the dialog closed.
struct ExitCase {
    const char* name;
    void (*action)(ScriptedDialog&);
    INT_PTR endCode;
    bool pulls;
};

TEST_F(MainDialogTest, ExitPaths) {
    const std::vector<ExitCase> cases = {
        {"File exit", [](ScriptedDialog& d) { d.PostMessage(WM_COMMAND, ID_FILE_EXIT); }, IDOK,
         true},
        {"tray exit", [](ScriptedDialog& d) { d.PostMessage(WM_COMMAND, ID_TRAY_EXIT); }, IDOK,
         true},
        {"IDOK", [](ScriptedDialog& d) { d.PostMessage(WM_COMMAND, IDOK); }, IDOK, true},
        {"Enter",
         [](ScriptedDialog& d) {
             // Enter pressed in an edit box is expected to end the dialog through IDOK, as the OK
             // button would.
             PostMessageW(d.GetDlgItem(IDC_CPU_TEMP), WM_KEYDOWN, VK_RETURN, 0);
         },
         IDOK, true},
        {"Escape",
         [](ScriptedDialog& d) {
             PostMessageW(d.GetDlgItem(IDC_CPU_TEMP), WM_KEYDOWN, VK_ESCAPE, 0);
         },
         IDCANCEL, false},
        {"IDCANCEL", [](ScriptedDialog& d) { d.PostMessage(WM_COMMAND, IDCANCEL); }, IDCANCEL,
         false},
        {"close box", [](ScriptedDialog& d) { d.PostMessage(WM_CLOSE); }, IDCANCEL, false},
        {"system Close", [](ScriptedDialog& d) { d.PostMessage(WM_SYSCOMMAND, SC_CLOSE); },
         IDCANCEL, false},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialog dlg(port, bus);
        const INT_PTR endCode = dlg.Run([&](ScriptedDialog& d) {
            // These values differ from the initial ones, so a pull is visible afterwards: 42
            // instead of 0, and the new fan text instead of the placeholder.
            SetDlgItemTextW(d.m_hWnd, IDC_CPU_TEMP, L"42");
            SetDlgItemTextW(d.m_hWnd, IDC_CPU_FAN, L"手动");
            c.action(d);
        });
        EXPECT_EQ(endCode, c.endCode);
        // The OK paths copy the box texts into the panel; the cancel paths leave the initial 0 and
        // the placeholder fan text.
        EXPECT_EQ(dlg.Panel().m_nCpuTemp, c.pulls ? 42 : 0);
        EXPECT_EQ(dlg.Panel().m_strCpuFan, c.pulls ? "手动" : "没有风扇");
        // Every way out must clear the app's main-window pointer.
        EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    }
    EXPECT_TRUE(closer.boxes.empty());
}

TEST_F(MainDialogTest, UnparsableTemperatureKeepsTheDialogOpen) {
    ScriptedDialog dlg(port, bus);
    const INT_PTR endCode = dlg.Run([&](ScriptedDialog& d) {
        // A non-integer makes the pull on OK fail: the dialog shows one message, stays open and
        // puts the focus back on the box at fault.
        SetDlgItemTextW(d.m_hWnd, IDC_SYS_TEMP, L"abc");
        d.SendMessage(WM_COMMAND, IDOK);
        EXPECT_NE(d.m_hWnd, nullptr);
        ASSERT_EQ(closer.boxes.size(), 1u);
        EXPECT_EQ(closer.boxes[0].text, L"请输入一个整数。");
        EXPECT_EQ(GetFocus(), d.GetDlgItem(IDC_SYS_TEMP));
    });
    // kScriptEnded rather than IDOK shows that the dialog never ended on its own.
    EXPECT_EQ(endCode, ScriptedDialog::kScriptEnded);
}

TEST_F(MainDialogTest, CommandRoutingFindsHandlersWithoutRunningThem) {
    ScriptedDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        port.trace.clear();
        // HasCommandHandler only asks whether a handler exists; the empty trace at the end shows
        // that no voltage command actually ran.
        EXPECT_TRUE(d.OnCmdMsg(ID_CPU_1340, CmdCode::HasCommandHandler, nullptr));
        EXPECT_TRUE(d.OnCmdMsg(ID_HELP, CmdCode::HasCommandHandler, nullptr)) << "the app's help";
        // The tray title item has no command handler.
        EXPECT_FALSE(d.OnCmdMsg(ID_TRAY_TITLE, CmdCode::HasCommandHandler, nullptr));
        // Asking for a command-UI update for File exit must return false.
        EXPECT_FALSE(d.OnCmdMsg(ID_FILE_EXIT, CmdCode::UpdateCommandUi, nullptr));
        EXPECT_TRUE(port.trace.empty());
    });
}

} // namespace
