// Starting for the tray: the window stays hidden with the icon in the tray while the session runs
// as ever, and a second start of the program brings the first one's window forward and ends.
#include "ModalHarness.h"
#include "ShellProbes.h"

#include "hw/BusArbiter.h"
#include "support/RecordingPortSpace.h"
#include "ui/main/SingleInstance.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Enough pumping for the modal loop to show a dialog once its queue first runs dry.
constexpr DWORD kSettleMs = 300;
constexpr DWORD kShowMs = 3000;
// Limit for the separate program to start, to end, or to show its window.
constexpr DWORD kProgramMs = 30000;
// Name of the property placed on the main window; FindMarked searches the top-level windows for
// it.
constexpr wchar_t kMainWindowProperty[] = L"Sorvane.MainWindow";

bool Visible(HWND hwnd) {
    return IsWindowVisible(hwnd) != FALSE;
}

// A start mode and whether the window must be visible once it settles.
struct StartCase {
    const char* name;
    bool tray;
    bool visible;
};

TEST(TrayStartTest, ForTheTrayTheWindowStartsHiddenWithTheIconAndTicksAsEver) {
    const std::vector<StartCase> cases = {
        {"plain start", false, true},
        {"--tray", true, false},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPortSpace port;
        UnsharedBus bus;
        MessageBoxCloser closer;
        ScriptedDialog dlg(port, bus);
        if (c.tray) {
            dlg.StartInTray();
        }
        dlg.Run([&](ScriptedDialog& d) {
            PumpFor(kSettleMs); // the modal loop shows a dialog when its queue first runs dry
            EXPECT_EQ(Visible(d.m_hWnd), c.visible);
            EXPECT_TRUE(IconPresent(d.m_hWnd));
            // With every read returning 45, a tick shows 45, so ticks run even while the window is
            // hidden.
            port.defaultByte = 45;
            d.Tick();
            EXPECT_EQ(d.BoxText(IDC_CPU_TEMP), L"45");
            // The icon id travels in wParam and the mouse event in lParam.
            d.SendMessage(WM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDBLCLK);
            EXPECT_TRUE(Visible(d.m_hWnd)) << "a double-click on the icon shows it";
            d.SendMessage(WM_COMMAND, ID_FILE_MINIMIZE);
            EXPECT_FALSE(Visible(d.m_hWnd)) << "and it hides to the tray again";
            d.SendMessage(WM_COMMAND, ID_TRAY_SHOW);
            EXPECT_TRUE(Visible(d.m_hWnd));
        });
        EXPECT_TRUE(closer.boxes.empty());
    }
}

TEST(TrayStartTest, ALaterClaimForwardsToTheFirstWindow) {
    RecordingPortSpace port;
    UnsharedBus bus;
    ScriptedDialog dlg(port, bus);
    dlg.StartInTray();
    dlg.Run([&](ScriptedDialog& d) {
        SingleInstance first;
        // The first claim wins while the dialog runs; the second claim must find it held.
        ASSERT_TRUE(first.Claim());
        SingleInstance second;
        EXPECT_FALSE(second.Claim());
        PumpFor(kSettleMs);
        ASSERT_FALSE(Visible(d.m_hWnd));
        // Must reach the hidden window, which then shows within kShowMs.
        EXPECT_TRUE(SingleInstance::ForwardToFirst(kShowMs));
        EXPECT_TRUE(PumpUntil([&] { return Visible(d.m_hWnd); }, kShowMs));
    });
    EXPECT_FALSE(SingleInstance::ForwardToFirst(0)) << "the mark goes with the window";
    SingleInstance afterwards;
    EXPECT_TRUE(afterwards.Claim()) << "the claims were given back";
}

// EnumWindows callback: stores the first top-level window that carries the property and returns
// FALSE to stop the enumeration.
BOOL CALLBACK FindMarked(HWND hwnd, LPARAM found) {
    if (GetPropW(hwnd, kMainWindowProperty) != nullptr) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The program itself, started twice as at logon and then by hand.
class Program {
public:
    explicit Program(const std::wstring& arguments) {
        // The path is quoted so spaces survive, and CreateProcessW gets the writable buffer of
        // this local string.
        std::wstring commandLine = L"\"" + std::wstring(SORVANE_PROGRAM_PATH) + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &m_info)) {
            // Only the process handle is kept; the thread handle is closed at once.
            CloseHandle(m_info.hThread);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    // Kills a program that is still running, so that a failing test leaves no process behind.
    ~Program() {
        if (m_info.hProcess != nullptr) {
            if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(m_info.hProcess, 1);
            }
            CloseHandle(m_info.hProcess);
        }
    }

    bool Started() const { return m_info.hProcess != nullptr; }
    // The exit code, or nothing when the program is still running after `timeoutMs`.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs) const {
        if (WaitForSingleObject(m_info.hProcess, timeoutMs) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(m_info.hProcess, &code);
        return code;
    }
    // The program's marked main window, once it exists.
    HWND MainWindow(DWORD timeoutMs) const {
        HWND found = nullptr;
        PumpUntil(
            [&] {
                // A marked window counts only if it belongs to this process, and the check is
                // repeated on each pumping round.
                EnumWindows(&FindMarked, reinterpret_cast<LPARAM>(&found));
                DWORD process = 0;
                GetWindowThreadProcessId(found, &process);
                return found != nullptr && process == m_info.dwProcessId;
            },
            timeoutMs);
        return found;
    }

private:
    PROCESS_INFORMATION m_info{};
};

TEST(TrayStartTest, ASecondStartOfTheProgramShowsTheFirstAndEnds) {
    Program first(L"--simulate --tray");
    ASSERT_TRUE(first.Started());
    const HWND window = first.MainWindow(kProgramMs);
    ASSERT_NE(window, nullptr);
    PumpFor(kSettleMs);
    EXPECT_FALSE(Visible(window)) << "started for the tray";

    Program second(L"--simulate");
    ASSERT_TRUE(second.Started());
    // The second start must end by itself, with code 0, within kProgramMs.
    EXPECT_EQ(second.WaitForExit(kProgramMs), std::optional<DWORD>(0));
    EXPECT_TRUE(PumpUntil([&] { return Visible(window); }, kProgramMs)) << "the first came forward";
    // WaitForExit(0) returns nothing while the first program still runs.
    EXPECT_FALSE(first.WaitForExit(0).has_value()) << "and goes on";

    // Ending through File exit lets the first program end with code 0 instead of being killed by
    // the destructor.
    PostMessageW(window, WM_COMMAND, ID_FILE_EXIT, 0);
    EXPECT_EQ(first.WaitForExit(kProgramMs), std::optional<DWORD>(0));
}

} // namespace
