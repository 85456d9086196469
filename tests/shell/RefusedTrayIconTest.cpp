// The main dialog when a restarted shell refuses its tray icon: a window hidden to the tray is
// shown again, and minimise requests minimise until the icon is back.
#include "ModalHarness.h"
#include "ShellProbes.h"

#include "hw/BusArbiter.h"
#include "support/RecordingPortSpace.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr wchar_t kShellTrayClass[] = L"Shell_TrayWnd";

// A restarted shell that refuses every icon. Tray requests go to the first top-level window of
// the shell's tray class, which this one is while it exists.
class RefusingShell {
public:
    RefusingShell() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Refuse;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kShellTrayClass;
        RegisterClassW(&windowClass);
        s_requests = 0;
        m_window = CreateWindowExW(0, kShellTrayClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    }
    RefusingShell(const RefusingShell&) = delete;
    RefusingShell& operator=(const RefusingShell&) = delete;
    ~RefusingShell() { DestroyWindow(m_window); }

    bool Found() const {
        return m_window != nullptr && FindWindowW(kShellTrayClass, nullptr) == m_window;
    }
    static int Requests() { return s_requests; }

private:
    static LRESULT CALLBACK Refuse(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COPYDATA) {
            ++s_requests;
            return FALSE;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    static inline int s_requests = 0;
    HWND m_window;
};

bool Visible(const ScriptedDialog& d) {
    return IsWindowVisible(d.m_hWnd) != FALSE;
}

bool Iconic(const ScriptedDialog& d) {
    return IsIconic(d.m_hWnd) != FALSE;
}

using Action = void (*)(ScriptedDialog&);

struct RefusedReaddCase {
    const char* name;
    Action before;
    bool iconicAfter;
};

void AnnounceRestartedShell(ScriptedDialog& d) {
    d.SendMessage(RegisterWindowMessageW(L"TaskbarCreated"));
}

class RefusedTrayIconTest : public testing::Test {
protected:
    RecordingPortSpace port;
    UnsharedBus bus;
    MessageBoxCloser closer;
};

TEST_F(RefusedTrayIconTest, AHiddenWindowComesBackAndMinimisingMinimisesUntilTheIconReturns) {
    const std::vector<RefusedReaddCase> cases = {
        {"hidden to the tray", [](ScriptedDialog& d) { d.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE); },
         false},
        {"shown", [](ScriptedDialog&) {}, false},
        {"minimised", [](ScriptedDialog& d) { d.ShowWindow(SW_MINIMIZE); }, true},
    };
    const std::vector<std::pair<const char*, Action>> minimiseRequests = {
        {"system minimise", [](ScriptedDialog& d) { d.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE); }},
        {"File minimise", [](ScriptedDialog& d) { d.SendMessage(WM_COMMAND, ID_FILE_MINIMIZE); }},
    };
    ScriptedDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        for (const RefusedReaddCase& c : cases) {
            SCOPED_TRACE(c.name);
            d.ShowWindow(SW_SHOWNORMAL);
            AnnounceRestartedShell(d); // the icon is in the tray again
            ASSERT_TRUE(IconPresent(d.m_hWnd));
            c.before(d);
            NotifyShell(d.m_hWnd, NIM_DELETE); // the restarted shell has lost every icon
            {
                RefusingShell shell;
                ASSERT_TRUE(shell.Found());
                AnnounceRestartedShell(d);
                EXPECT_GT(RefusingShell::Requests(), 0) << "the icon was offered to the shell";
            }
            EXPECT_FALSE(IconPresent(d.m_hWnd));
            EXPECT_TRUE(Visible(d));
            EXPECT_EQ(Iconic(d), c.iconicAfter);

            for (const auto& [name, request] : minimiseRequests) {
                SCOPED_TRACE(name);
                d.ShowWindow(SW_SHOWNORMAL);
                request(d);
                EXPECT_TRUE(Visible(d));
                EXPECT_TRUE(Iconic(d));
            }
        }

        // A shell that takes the icon again brings hiding back.
        d.ShowWindow(SW_SHOWNORMAL);
        AnnounceRestartedShell(d);
        EXPECT_TRUE(IconPresent(d.m_hWnd));
        d.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
        EXPECT_FALSE(Visible(d));
        EXPECT_FALSE(Iconic(d));
    });
    EXPECT_TRUE(closer.boxes.empty());
}

} // namespace
