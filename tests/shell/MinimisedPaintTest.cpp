// The main dialog's painting while minimised: its icon centred in the client area, drawn through
// the paint context whose background it erased, and no default painting.
#include "ImportHook.h"
#include "ModalHarness.h"

#include "hw/BusArbiter.h"
#include "support/RecordingPortSpace.h"

#include "ShellProbes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct IconDrawing {
    HDC dc;
    int x;
    int y;
    HICON icon;
    RECT client; // the window's client area at the time
};

// Watches, while it exists, the icons the program draws and the paint messages of `window` that
// it passes on to the window's default processing.
class PaintCallWatch {
public:
    explicit PaintCallWatch(HWND window)
        : m_window(window), m_drawIcon("user32.dll", "DrawIcon",
                                       reinterpret_cast<ImportHook::Address>(&DrawIconSeen)),
          m_callWindowProc("user32.dll", "CallWindowProcW",
                           reinterpret_cast<ImportHook::Address>(&CallWindowProcSeen)) {
        s_watch = this;
    }
    PaintCallWatch(const PaintCallWatch&) = delete;
    PaintCallWatch& operator=(const PaintCallWatch&) = delete;
    ~PaintCallWatch() { s_watch = nullptr; }

    bool Installed() const { return m_drawIcon.Installed() && m_callWindowProc.Installed(); }

    std::vector<IconDrawing> drawings;
    int defaultPaints = 0;

private:
    static BOOL WINAPI DrawIconSeen(HDC dc, int x, int y, HICON icon) {
        RECT client{};
        GetClientRect(s_watch->m_window, &client);
        s_watch->drawings.push_back({dc, x, y, icon, client});
        return s_watch->m_drawIcon.Original<decltype(&DrawIcon)>()(dc, x, y, icon);
    }

    static LRESULT WINAPI CallWindowProcSeen(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
        if (hwnd == s_watch->m_window && message == WM_PAINT) {
            ++s_watch->defaultPaints;
        }
        return s_watch->m_callWindowProc.Original<decltype(&CallWindowProcW)>()(proc, hwnd, message,
                                                                                wParam, lParam);
    }

    static inline PaintCallWatch* s_watch = nullptr;
    HWND m_window;
    ImportHook m_drawIcon;
    ImportHook m_callWindowProc;
};

// The dialog, recording the device context of each icon background erasure it is sent.
class PaintWatchDialog : public ScriptedDialog {
public:
    using ScriptedDialog::ScriptedDialog;

    std::vector<HDC> iconErasures;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ICONERASEBKGND) {
            iconErasures.push_back(reinterpret_cast<HDC>(wParam));
        }
        return ScriptedDialog::WindowProc(message, wParam, lParam);
    }
};

// Marks the window minimised without moving or resizing it; restoring clears the mark.
void SetMinimiseStyle(HWND hwnd) {
    SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongPtrW(hwnd, GWL_STYLE) | WS_MINIMIZE);
}

struct MinimiseCase {
    const char* name;
    void (*minimise)(HWND);
    bool keepsClientArea;
};

class MinimisedPaintTest : public testing::Test {
protected:
    RecordingPortSpace port;
    UnsharedBus bus;
};

// The icon goes to ((w - icon + 1) / 2, (h - icon + 1) / 2) of the client area, in integer division
// that truncates toward zero. A window minimised by the platform may have no client area at all;
// the minimise style alone keeps one, here with an odd number of pixels beside a 32-pixel icon,
// painted once at that size first so that the minimised paint leaves the window's frame alone.
TEST_F(MinimisedPaintTest, DrawsTheIconCentredAndSkipsTheDefaultPainting) {
    const std::vector<MinimiseCase> cases = {
        {"minimised", [](HWND hwnd) { ShowWindow(hwnd, SW_MINIMIZE); }, false},
        {"minimise style on a 481 x 401 client",
         [](HWND hwnd) {
             SetClientSize(hwnd, 481, 401);
             SendMessageW(hwnd, WM_PAINT, 0, 0);
             SetMinimiseStyle(hwnd);
         },
         true},
    };
    PaintWatchDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        const HWND hwnd = d.m_hWnd;
        const HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
        const int iconWidth = GetSystemMetrics(SM_CXICON);
        const int iconHeight = GetSystemMetrics(SM_CYICON);
        for (const MinimiseCase& c : cases) {
            SCOPED_TRACE(c.name);
            c.minimise(hwnd);
            ASSERT_TRUE(IsIconic(hwnd));
            dlg.iconErasures.clear();
            {
                PaintCallWatch watch(hwnd);
                ASSERT_TRUE(watch.Installed());
                d.SendMessage(WM_PAINT);
                ASSERT_EQ(watch.drawings.size(), 1u);
                const IconDrawing& drawn = watch.drawings[0];
                if (c.keepsClientArea) {
                    EXPECT_GT(drawn.client.right, iconWidth);
                    EXPECT_GT(drawn.client.bottom, iconHeight);
                }
                EXPECT_EQ(drawn.x, (drawn.client.right - iconWidth + 1) / 2);
                EXPECT_EQ(drawn.y, (drawn.client.bottom - iconHeight + 1) / 2);
                EXPECT_EQ(drawn.icon, icon);
                ASSERT_EQ(dlg.iconErasures.size(), 1u);
                EXPECT_EQ(drawn.dc, dlg.iconErasures[0])
                    << "drawn through the context whose background was erased";
                EXPECT_EQ(watch.defaultPaints, 0);
            }
            ShowWindow(hwnd, SW_RESTORE);
            ASSERT_FALSE(IsIconic(hwnd));
        }

        PaintCallWatch watch(hwnd);
        d.SendMessage(WM_PAINT);
        EXPECT_TRUE(watch.drawings.empty()) << "no icon while shown";
        EXPECT_EQ(watch.defaultPaints, 1);
    });
}

} // namespace
