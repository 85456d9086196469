// The main dialog's window shell: tray icon and hiding, the about box's routes, painting and
// the command-UI routing of its menus, driven through the real dialog's window.
#include "ModalHarness.h"
#include "ShellProbes.h"
#include "WindowPixels.h"

#include "framework/CMenu.h"
#include "framework/CWinApp.h"
#include "hw/BusArbiter.h"
#include "paint/BannerPicture.h"
#include "support/RecordingPortSpace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Ends a popup menu that the test failed to end itself.
constexpr UINT kMenuTimeoutMs = 5000;
// How long a test waits for an effect that arrives through the message queue, such as the window
// showing after the tray menu's Show item.
constexpr DWORD kSettleMs = 2000;

// Fires from a thread timer while a tracked menu's own loop pumps messages. EndMenu closes
// whatever menu is open, so a menu the test failed to end cannot hold OpenTrayMenu forever.
void CALLBACK EndMenuAfterTimeout(HWND, UINT, UINT_PTR, DWORD) {
    EndMenu();
}

// The main dialog, with a look into the popup menus it owns while they are tracked.
class ShellDialog : public ScriptedDialog {
public:
    using ScriptedDialog::ScriptedDialog;

    // Opens the tray menu as a right-button press over the icon does. When the menu first idles,
    // its items are recorded and `keys` are typed into it; with no keys it is ended.
    void OpenTrayMenu(std::vector<WPARAM> keys) {
        // Cleared before each open so the recording in WindowProc starts fresh. m_menuSeen lets
        // only the first idle of this menu record items and type keys.
        m_keys = std::move(keys);
        trayItems.clear();
        trayStates.clear();
        m_menuSeen = false;
        // The timer is killed only after SendMessage returns. The callers read trayItems right
        // after this call, so they rely on the menu being tracked and closed within the send.
        const UINT_PTR timeout = ::SetTimer(nullptr, 0, kMenuTimeoutMs, &EndMenuAfterTimeout);
        SendMessage(WM_TRAY_NOTIFY, kTrayIconId, WM_RBUTTONDOWN);
        ::KillTimer(nullptr, timeout);
    }

    // Hidden and minimised are told apart here. A hidden window is neither visible nor iconic,
    // while a window minimised the platform's way is both visible and iconic.
    bool Visible() const { return ::IsWindowVisible(m_hWnd) != FALSE; }
    bool Iconic() const { return ::IsIconic(m_hWnd) != FALSE; }

    // Command ID of each item of the last tracked tray menu by position, with 0 for a separator,
    // and each item's state.
    std::vector<UINT> trayItems;
    std::vector<UINT> trayStates;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The owner gets WM_ENTERIDLE with MSGF_MENU while a menu's loop waits for input. Only the
        // first one is used, because later idles would record the items and type the keys again.
        if (message == WM_ENTERIDLE && wParam == MSGF_MENU && !m_menuSeen) {
            m_menuSeen = true;
            const HMENU tracked = CMenu::GetTrackedMenu();
            for (int i = 0; i < ::GetMenuItemCount(tracked); ++i) {
                trayItems.push_back(::GetMenuItemID(tracked, i));
            }
            trayStates = MenuItemStates(tracked);
            // Posted, not sent, so the menu's own loop takes the keys in order after this handler
            // returns.
            for (WPARAM key : m_keys) {
                PostMessage(WM_KEYDOWN, key);
            }
            // With no keys the menu is ended at once, and no item is chosen.
            if (m_keys.empty()) {
                ::EndMenu();
            }
            return 0;
        }
        return ScriptedDialog::WindowProc(message, wParam, lParam);
    }

private:
    // Keys typed into the menu at its first idle, in order.
    std::vector<WPARAM> m_keys;
    bool m_menuSeen = false;
};

// Shows the window again at its normal size, as it was after start-up.
void Restore(ShellDialog& d) {
    // SW_SHOWNORMAL both unhides and restores, so each case starts shown and unminimised, whatever
    // the previous case left.
    d.ShowWindow(SW_SHOWNORMAL);
    ASSERT_TRUE(d.Visible());
    ASSERT_FALSE(d.Iconic());
}

class WindowShellTest : public testing::Test {
protected:
    RecordingPortSpace port;
    UnsharedBus bus;
    MessageBoxCloser closer;
};

TEST_F(WindowShellTest, TrayIconLivesAsLongAsTheWindow) {
    ShellDialog dlg(port, bus);
    HWND hwnd = nullptr;
    dlg.Run([&](ScriptedDialog& d) {
        hwnd = d.m_hWnd;
        EXPECT_TRUE(IconPresent(hwnd));
    });
    // The handle is kept past Run. By then the window is gone, and the shell must no longer hold
    // an icon for it.
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(IconPresent(hwnd));
}

struct SysCommandCase {
    const char* name;
    WPARAM command;
    bool visible;
    bool iconic;
};

// Only the exact minimise request is caught; the default processing masks the low four bits,
// so 0xF021 and 0xF02F minimise the window the platform's way.
TEST_F(WindowShellTest, OnlyTheExactMinimiseRequestHides) {
    const std::vector<SysCommandCase> cases = {
        {"SC_MINIMIZE", SC_MINIMIZE, false, false},
        {"0xF021", 0xF021, true, true},
        {"0xF02F", 0xF02F, true, true},
        {"SC_RESTORE", SC_RESTORE, true, false},
    };
    ShellDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog&) {
        for (const SysCommandCase& c : cases) {
            SCOPED_TRACE(c.name);
            Restore(dlg);
            // Each command returns 0, whether the dialog handled it or default processing did.
            EXPECT_EQ(dlg.SendMessage(WM_SYSCOMMAND, c.command), 0);
            EXPECT_EQ(dlg.Visible(), c.visible);
            EXPECT_EQ(dlg.Iconic(), c.iconic);
        }
    });
    EXPECT_TRUE(closer.boxes.empty());
}

struct TrayClickCase {
    const char* name;
    bool startHidden;
    LPARAM mouseMessage;
    bool visible;
};

TEST_F(WindowShellTest, OnlyADoubleClickOnTheIconShowsTheWindow) {
    // Each case starts shown, or hidden by File minimise. Only the double-clicks leave the window
    // shown, and no case leaves it minimised.
    const std::vector<TrayClickCase> cases = {
        {"double-click", true, WM_LBUTTONDBLCLK, true},
        {"double-click while shown", false, WM_LBUTTONDBLCLK, true},
        {"left press", true, WM_LBUTTONDOWN, false},
        {"left release", true, WM_LBUTTONUP, false},
        {"right release", true, WM_RBUTTONUP, false},
        {"mouse move", true, WM_MOUSEMOVE, false},
    };
    ShellDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog&) {
        for (const TrayClickCase& c : cases) {
            SCOPED_TRACE(c.name);
            Restore(dlg);
            if (c.startHidden) {
                // File minimise hides without minimising. The asserts make sure it did, so that a
                // case failing here is not counted as a tray failure.
                dlg.SendMessage(WM_COMMAND, ID_FILE_MINIMIZE);
                ASSERT_FALSE(dlg.Visible()) << "File minimise hides";
                ASSERT_FALSE(dlg.Iconic());
            }
            // The icon's ID goes in wParam and the mouse message in lParam, as the shell sends
            // tray notifications.
            dlg.SendMessage(WM_TRAY_NOTIFY, kTrayIconId, c.mouseMessage);
            EXPECT_EQ(dlg.Visible(), c.visible);
            EXPECT_FALSE(dlg.Iconic());
        }
    });
}

// The tray's message number doubles as the dialog manager's "set default button".
TEST_F(WindowShellTest, EnterStillEndsTheDialogAfterTheMouseCrossedTheIcon) {
    ShellDialog dlg(port, bus);
    const INT_PTR endCode = dlg.Run([&](ScriptedDialog&) {
        // Handled by the dialog manager, this message would make kTrayIconId the default button
        // ID, and Enter would no longer end the dialog with IDOK.
        dlg.SendMessage(WM_TRAY_NOTIFY, kTrayIconId, WM_MOUSEMOVE);
        // Posted to a box so that the dialog's own loop routes Enter through the dialog manager to
        // the default button.
        PostMessageW(dlg.GetDlgItem(IDC_CPU_TEMP), WM_KEYDOWN, VK_RETURN, 0);
    });
    EXPECT_EQ(endCode, IDOK);
}

// The tray menu by position: title, Show, History and Exit, with each separator read as 0.
const std::vector<UINT> kTrayItems = {ID_TRAY_TITLE,   0, ID_TRAY_SHOW,
                                      ID_TRAY_HISTORY, 0, ID_TRAY_EXIT};

TEST_F(WindowShellTest, TrayMenuOpensOnARightPressAndItsShowItemShows) {
    ShellDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog&) {
        // Hidden first, so that the Show item's effect can be seen.
        dlg.ShowWindow(SW_HIDE);

        dlg.OpenTrayMenu({});
        EXPECT_EQ(dlg.trayItems, kTrayItems);
        ASSERT_EQ(dlg.trayStates.size(), kTrayItems.size());
        EXPECT_EQ(dlg.trayStates[0] & (MF_GRAYED | MF_DISABLED | MF_CHECKED), 0u)
            << "the title item has no handler and stays enabled";
        // The pump lets any command the ended menu posted arrive before visibility is checked.
        PumpFor(100);
        EXPECT_FALSE(dlg.Visible()) << "an ended menu does nothing";

        // Down from no selection lands on the first item, the title, and Enter chooses it.
        dlg.OpenTrayMenu({VK_DOWN, VK_RETURN});
        PumpFor(100);
        EXPECT_FALSE(dlg.Visible()) << "the title item only closes the menu";

        // Menus never select separators, so two downs go from the title past the separator to
        // Show, at position 2.
        dlg.OpenTrayMenu({VK_DOWN, VK_DOWN, VK_RETURN});
        EXPECT_EQ(dlg.trayItems, kTrayItems);
        // Show may take effect through the queue, so the test pumps until the window is visible or
        // kSettleMs pass.
        EXPECT_TRUE(PumpUntil([&] { return dlg.Visible(); }, kSettleMs));
    });
    EXPECT_TRUE(closer.boxes.empty());
}

TEST_F(WindowShellTest, TrayMenuExitEndsTheDialogAsConfirmedAndTheIconGoes) {
    ShellDialog dlg(port, bus);
    HWND hwnd = nullptr;
    const INT_PTR endCode = dlg.Run([&](ScriptedDialog& d) {
        hwnd = d.m_hWnd;
        // A value typed into the CPU temperature box. Ending by Exit must pull the boxes into the
        // panel, so 42 reaches m_nCpuTemp.
        SetDlgItemTextW(hwnd, IDC_CPU_TEMP, L"42");
        // Up from no selection wraps to the last item, Exit.
        dlg.OpenTrayMenu({VK_UP, VK_RETURN});
        EXPECT_EQ(dlg.trayItems, kTrayItems);
    });
    // IDOK rather than the host's own end code shows that Exit ended the dialog first.
    EXPECT_EQ(endCode, IDOK);
    EXPECT_EQ(dlg.Panel().m_nCpuTemp, 42) << "the boxes were pulled";
    EXPECT_FALSE(IconPresent(hwnd));
}

// Without a tray icon nothing could bring a hidden window back, so it is minimised instead.
TEST_F(WindowShellTest, WithoutPortAccessThereIsNoIconAndMinimisingMinimises) {
    using Request = void (*)(ShellDialog&);
    const std::vector<std::pair<const char*, Request>> requests = {
        {"system minimise", [](ShellDialog& d) { d.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE); }},
        {"File minimise", [](ShellDialog& d) { d.SendMessage(WM_COMMAND, ID_FILE_MINIMIZE); }},
    };
    // Refusing port access is what leaves the dialog without a tray icon. The single message box
    // expected at the end is that refusal.
    port.grantAccess = false;
    ShellDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        EXPECT_FALSE(IconPresent(d.m_hWnd));
        // This message is what makes the dialog add its icon again after a shell restart, and
        // without port access it must still add none.
        d.SendMessage(TrayIcon::TaskbarCreatedMessage());
        EXPECT_FALSE(IconPresent(d.m_hWnd)) << "a restarted shell gets no icon either";
        for (const auto& [name, request] : requests) {
            SCOPED_TRACE(name);
            Restore(dlg);
            request(dlg);
            EXPECT_TRUE(dlg.Visible());
            EXPECT_TRUE(dlg.Iconic());
        }
    });
    EXPECT_EQ(closer.boxes.size(), 1u) << "only the refusal";
}

TEST_F(WindowShellTest, RestartedShellGetsTheIconAgain) {
    ShellDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        ASSERT_TRUE(IconPresent(d.m_hWnd));
        NotifyShell(d.m_hWnd, NIM_DELETE); // the restarted shell has lost every icon
        ASSERT_FALSE(IconPresent(d.m_hWnd));
        // The registered message the shell broadcasts when its taskbar is created. Sending it
        // directly plays a restarted shell.
        d.SendMessage(RegisterWindowMessageW(L"TaskbarCreated"));
        EXPECT_TRUE(IconPresent(d.m_hWnd));
        d.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
        EXPECT_FALSE(dlg.Visible()) << "the icon can bring the window back, so it hides";
        EXPECT_FALSE(dlg.Iconic());
    });
}

// A shell that only rebuilt its taskbar still holds the icon and refuses to add it twice.
TEST_F(WindowShellTest, TaskbarRebuiltWithTheIconStillThereKeepsHiding) {
    ShellDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        // Sent while the icon is still there. The dialog must go on treating the icon as present,
        // so minimising still hides.
        d.SendMessage(RegisterWindowMessageW(L"TaskbarCreated"));
        EXPECT_TRUE(IconPresent(d.m_hWnd));
        d.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
        EXPECT_FALSE(dlg.Visible());
        EXPECT_FALSE(dlg.Iconic());
    });
}

struct AboutRoute {
    const char* name;
    UINT message;
    WPARAM wParam;
    bool opens;
};

TEST_F(WindowShellTest, AboutBoxOpensFromTheSystemMenuTheHelpMenuAndF1) {
    // Six routes open the box and one does not, which is why six boxes are expected after the
    // loop.
    const std::vector<AboutRoute> routes = {
        {"system menu entry", WM_SYSCOMMAND, IDM_ABOUTBOX, true},
        {"0x13", WM_SYSCOMMAND, 0x13, true},
        {"0x1F", WM_SYSCOMMAND, 0x1F, true},
        {"0x20", WM_SYSCOMMAND, 0x20, false},
        {"Help instructions", WM_COMMAND, ID_HELP_INSTRUCTIONS, true},
        {"F1 help request", WM_HELP, 0, true},
        {"help command", WM_COMMAND, ID_HELP, true},
    };
    // Records each about box with its caption and window; the count is checked right after each
    // send.
    AboutBoxCloser aboutCloser;
    ShellDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        for (const AboutRoute& route : routes) {
            SCOPED_TRACE(route.name);
            const std::size_t before = aboutCloser.boxes.size();
            // Only WM_HELP carries a pointer, to a help request for the dialog's own window as F1
            // gives. The other routes pass 0.
            HELPINFO help{};
            help.cbSize = sizeof help;
            help.iContextType = HELPINFO_WINDOW;
            help.hItemHandle = d.m_hWnd;
            const LPARAM lParam = route.message == WM_HELP ? reinterpret_cast<LPARAM>(&help) : 0;
            d.SendMessage(route.message, route.wParam, lParam);
            ASSERT_EQ(aboutCloser.boxes.size(), before + (route.opens ? 1 : 0));
            EXPECT_TRUE(IsWindowEnabled(d.m_hWnd)) << "the owner is enabled again";
        }
    });
    const std::vector<AboutBoxCloser::Box>& aboutBoxes = aboutCloser.boxes;
    ASSERT_EQ(aboutBoxes.size(), 6u);
    for (std::size_t i = 0; i < aboutBoxes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(aboutBoxes[i].caption, L"主板监控软件说明");
        // Each box is compared with every earlier one, so no window is reused across routes.
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(aboutBoxes[i].hwnd, aboutBoxes[j].hwnd) << "a new box each time";
        }
    }
}

struct BannerPixel {
    int x;
    int y;
    COLORREF colour;
};

// Every pixel the banner picture draws, with its position and colour, in the order
// ForEachBannerPixel gives them. Pixels it leaves to the background are absent.
std::vector<BannerPixel> DrawnBannerPixels() {
    std::vector<BannerPixel> pixels;
    ForEachBannerPixel(g_dwBannerPixels, kBannerKey, [&](int x, int y, std::uint32_t colour) {
        pixels.push_back({x, y, colour});
    });
    return pixels;
}

// A strip position that the picture leaves to the background.
POINT SkippedBannerPixel(const std::vector<BannerPixel>& drawn) {
    // Moved by the banner's shift into the same coordinates as the drawn pixels, which the test
    // reads straight off the client area.
    const int firstX = static_cast<int>(kBannerFirstColumn) - kBannerShiftX;
    const int firstY = static_cast<int>(kBannerFirstRow) - kBannerShiftY;
    const int lastY = static_cast<int>(kBannerLastRow) - kBannerShiftY;
    const auto isDrawn = [&](int x, int y) {
        return std::any_of(drawn.begin(), drawn.end(),
                           [&](const BannerPixel& p) { return p.x == x && p.y == y; });
    };
    // Walks down the picture's first column for a position with no drawn pixel. {-1, -1} means the
    // whole column is drawn, and the test asserts against that.
    for (int y = firstY; y <= lastY; ++y) {
        if (!isDrawn(firstX, y)) {
            return {firstX, y};
        }
    }
    return {-1, -1};
}

// Resizes the window so that its client area is `width` by `height`, then paints it at once.
void ResizeClientAndPaint(HWND hwnd, int width, int height) {
    SetClientSize(hwnd, width, height);
    // RDW_UPDATENOW paints before the call returns, and the pump then handles anything the paint
    // posted.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    PumpFor(100);
}

RECT RegionBox(HWND hwnd) {
    RECT box{};
    // An empty region to receive a copy of the window's region.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // The box is read only for a plain rectangle. Otherwise it stays all zero, which no window box
    // equals.
    if (GetWindowRgn(hwnd, region) == SIMPLEREGION) {
        GetRgnBox(region, &box);
    }
    DeleteObject(region);
    return box;
}

RECT WindowBox(HWND hwnd) {
    RECT window{};
    GetWindowRect(hwnd, &window);
    // Sized at origin 0,0, because a window region is relative to the window's own top-left
    // corner, not to the screen.
    return {0, 0, window.right - window.left, window.bottom - window.top};
}

bool SameRect(const RECT& a, const RECT& b) {
    return EqualRect(&a, &b) != FALSE;
}

TEST_F(WindowShellTest, EnlargedWindowShowsTheBannerOverTheDialogBackground) {
    const std::vector<BannerPixel> drawn = DrawnBannerPixels();
    ASSERT_GT(drawn.size(), 2u);
    // The first, middle and last drawn pixels stand for the whole picture.
    const std::vector<BannerPixel> samples = {drawn.front(), drawn[drawn.size() / 2], drawn.back()};
    const POINT skipped = SkippedBannerPixel(drawn);
    ASSERT_GE(skipped.x, 0) << "the picture's first column has a near-white pixel";

    ShellDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        const HWND hwnd = d.m_hWnd;
        // Enlarged to 400 by 320 client pixels. The asserts below make sure at least 300 by 240
        // was granted.
        ResizeClientAndPaint(hwnd, 400, 320);
        RECT client{};
        GetClientRect(hwnd, &client);
        ASSERT_GE(client.right, 300);
        ASSERT_GE(client.bottom, 240);

        const HDC dc = GetDC(hwnd);
        // Both sides go through GetNearestColor, so a display with fewer colours still matches.
        // Each sample must differ from the background, or finding it would prove nothing.
        const COLORREF background = GetNearestColor(dc, GetSysColor(COLOR_3DFACE));
        for (const BannerPixel& p : samples) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            ASSERT_NE(GetNearestColor(dc, p.colour), background);
            EXPECT_EQ(GetPixel(dc, p.x, p.y), GetNearestColor(dc, p.colour));
        }
        // A position the picture skips must still show the background, so the banner is not drawn
        // as a filled block.
        EXPECT_EQ(GetPixel(dc, skipped.x, skipped.y), background);
        ReleaseDC(hwnd, dc);
    });
}

// The temperature labels end in "℃" (U+2103), a C with a ring: the dialog's font draws it with at
// least the ink of a C, and the screen shows that ink where the label's text ends.
TEST_F(WindowShellTest, TheTemperatureLabelsShowTheDegreeSign) {
    ShellDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        const HWND hwnd = d.m_hWnd;
        // RDW_ALLCHILDREN paints the labels too, so the screen capture below holds their text.
        RedrawWindow(hwnd, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpFor(200);
        const auto font = reinterpret_cast<HFONT>(d.SendMessage(WM_GETFONT));
        const int inkOfC = TextInk(font, L"C");
        ASSERT_GT(inkOfC, 0);
        EXPECT_GE(TextInk(font, L"℃"), inkOfC);

        RECT window{};
        GetWindowRect(hwnd, &window);
        const ScreenPixels screen(window);
        // Labels are found by their exact text, including the two spaces before the sign.
        for (const std::wstring label : {L"CPU温度  ℃", L"系统温度  ℃"}) {
            SCOPED_TRACE(testing::Message() << "label " << label.size() << " characters long");
            HWND control = nullptr;
            // Walks the dialog's children until one has exactly the label's text. A non-matching
            // child leaves control null, so the loop goes on.
            for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr && control == nullptr;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                control = WindowTextOf(child) == label ? child : nullptr;
            }
            ASSERT_NE(control, nullptr);
            // The label centres its text: the sign takes the last columns of it.
            RECT sign = ClientOnScreen(control);
            const int whole = TextWidth(font, label);
            // For example, with a label 100 wide and text 60 wide, start is left + 20. The sign
            // begins after all but the last character and ends at start + 61 or the label's right
            // edge, whichever comes first.
            const int start = sign.left + (sign.right - sign.left - whole) / 2;
            sign.left = start + TextWidth(font, label.substr(0, label.size() - 1));
            sign.right = std::min<LONG>(sign.right, start + whole + 1);
            ASSERT_LT(sign.left, sign.right);
            EXPECT_GE(InkIn(screen, sign), inkOfC / 2);
        }
    });
}

TEST_F(WindowShellTest, RegionCoversTheWindowAndIsSetAgainOnlyForANewSize) {
    ShellDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        const HWND hwnd = d.m_hWnd;
        ResizeClientAndPaint(hwnd, 400, 320);
        EXPECT_TRUE(SameRect(RegionBox(hwnd), WindowBox(hwnd)));

        // A region of the test's own survives a paint at the same size...
        const RECT own = {0, 0, 50, 40};
        // SetWindowRgn takes ownership of the region once it succeeds, so the test keeps no handle
        // to delete.
        SetWindowRgn(hwnd, CreateRectRgnIndirect(&own), TRUE);
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        PumpFor(100);
        // If the dialog set its region on every paint, this 50 by 40 region would already be gone.
        EXPECT_TRUE(SameRect(RegionBox(hwnd), own));

        // ...and is replaced at the next size.
        ResizeClientAndPaint(hwnd, 410, 330);
        EXPECT_TRUE(SameRect(RegionBox(hwnd), WindowBox(hwnd)));
    });
}

TEST_F(WindowShellTest, MinimisedFromOutsideTheFilterPaintsAndAnswersTheDragIcon) {
    ShellDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        const HWND hwnd = d.m_hWnd;
        // LoadIcon hands back a shared handle for a resource, the same one on each call, so the
        // dialog's answers can be compared with it directly.
        const auto shared = reinterpret_cast<LRESULT>(
            LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME)));
        EXPECT_EQ(d.SendMessage(WM_QUERYDRAGICON), shared);
        EXPECT_EQ(d.SendMessage(WM_GETICON, ICON_BIG), shared);

        // ShowWindow is called directly instead of sending WM_SYSCOMMAND, so the minimise bypasses
        // the dialog's system-command handling.
        ShowWindow(hwnd, SW_MINIMIZE);
        ASSERT_TRUE(dlg.Iconic());
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        PumpFor(100);
        // Painting an iconic window must neither restore it nor hide it.
        EXPECT_TRUE(dlg.Iconic());
        EXPECT_TRUE(dlg.Visible());
        EXPECT_EQ(d.SendMessage(WM_QUERYDRAGICON), shared);
    });
}

// Every popup of the menu bar, submenus included.
void CollectPopups(HMENU menu, std::vector<HMENU>& popups) {
    // Depth-first, so each popup comes right before its own submenus.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (const HMENU sub = GetSubMenu(menu, i)) {
            popups.push_back(sub);
            CollectPopups(sub, popups);
        }
    }
}

TEST_F(WindowShellTest, OpeningTheDialogsMenusChangesNoItem) {
    ShellDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        std::vector<HMENU> popups;
        CollectPopups(GetMenu(d.m_hWnd), popups);
        // The count includes submenus as well as the bar's own popups.
        ASSERT_EQ(popups.size(), 6u);
        for (HMENU popup : popups) {
            SCOPED_TRACE(popup);
            const std::vector<UINT> before = MenuItemStates(popup);
            // The command-UI routing answers this message. No item state may change, and every
            // item that is not a separator must stay enabled and unchecked.
            d.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup));
            const std::vector<UINT> after = MenuItemStates(popup);
            EXPECT_EQ(after, before);
            for (UINT state : after) {
                if ((state & MF_SEPARATOR) == 0) {
                    EXPECT_EQ(state & (MF_GRAYED | MF_DISABLED | MF_CHECKED), 0u);
                }
            }
        }
        const HMENU sysMenu = GetSystemMenu(d.m_hWnd, FALSE);
        const std::vector<UINT> before = MenuItemStates(sysMenu);
        // A high word of TRUE marks the popup as the window's system menu; its items must come
        // through unchanged as well.
        d.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sysMenu), MAKELPARAM(0, TRUE));
        EXPECT_EQ(MenuItemStates(sysMenu), before);
    });
}

} // namespace
