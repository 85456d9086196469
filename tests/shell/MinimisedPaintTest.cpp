// The main dialog's painting while minimised: its icon centred in the client area, and no
// default painting after it.
#include "ModalHarness.h"

#include "hw/BusArbiter.h"
#include "support/RecordingPortSpace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// A client area large enough that the centred icon lies clear of the controls and the banner
// strip; both sides leave an odd number of pixels around a 32-pixel icon, so that rounding
// the centre up or down lands on different pixels.
constexpr int kClientWidth = 701;
constexpr int kClientHeight = 601;

// The dialog, recording the background erasures of its next paint. While the icon's background
// is erased it marks the client area for erasing again: only a paint context opened afterwards,
// as the default painting opens one, would erase it before the paint message returns.
class PaintWatchDialog : public ScriptedDialog {
public:
    using ScriptedDialog::ScriptedDialog;

    void WatchNextPaint() {
        m_watching = true;
        erasures.clear();
    }

    // WM_ERASEBKGND and WM_ICONERASEBKGND, in order.
    std::vector<UINT> erasures;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        const bool erasure = message == WM_ERASEBKGND || message == WM_ICONERASEBKGND;
        if (m_watching && erasure) {
            erasures.push_back(message);
        }
        if (m_watching && message == WM_ICONERASEBKGND) {
            InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        const LRESULT result = ScriptedDialog::WindowProc(message, wParam, lParam);
        if (message == WM_PAINT) {
            m_watching = false;
        }
        return result;
    }

private:
    bool m_watching = false;
};

// Places the window at the screen's top left with a client area of the given size.
void SetClientSize(HWND hwnd, int width, int height) {
    RECT window{};
    RECT client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    const int frameX = (window.right - window.left) - client.right;
    const int frameY = (window.bottom - window.top) - client.bottom;
    SetWindowPos(hwnd, nullptr, 0, 0, width + frameX, height + frameY,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The colour of each pixel that DrawIcon covers with `icon`, row by row; nothing where the icon
// leaves the background showing.
std::vector<std::optional<COLORREF>> IconPixels(HICON icon, int width, int height) {
    const HDC screen = GetDC(nullptr);
    std::vector<COLORREF> onBackground[2];
    const COLORREF backgrounds[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
    for (int b = 0; b < 2; ++b) {
        const HDC dc = CreateCompatibleDC(screen);
        const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        const HBRUSH brush = CreateSolidBrush(backgrounds[b]);
        const RECT all = {0, 0, width, height};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        DrawIcon(dc, 0, 0, icon);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                onBackground[b].push_back(GetPixel(dc, x, y));
            }
        }
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    ReleaseDC(nullptr, screen);
    std::vector<std::optional<COLORREF>> pixels;
    for (std::size_t i = 0; i < onBackground[0].size(); ++i) {
        pixels.push_back(onBackground[0][i] == onBackground[1][i]
                             ? std::optional(onBackground[0][i])
                             : std::nullopt);
    }
    return pixels;
}

class MinimisedPaintTest : public testing::Test {
protected:
    RecordingPortSpace port;
    UnsharedBus bus;
};

// A top-level window minimised by the platform has no client area to paint in; the minimise
// style alone makes the window minimised for its painting while it keeps its client area.
TEST_F(MinimisedPaintTest, DrawsTheIconCentredAndSkipsTheDefaultPainting) {
    PaintWatchDialog dlg(port, bus);
    dlg.Run([&](ScriptedDialog& d) {
        d.KillTimer(IDT_REFRESH);
        const HWND hwnd = d.m_hWnd;
        SetClientSize(hwnd, kClientWidth, kClientHeight);
        RECT client{};
        GetClientRect(hwnd, &client);
        ASSERT_EQ(client.right, kClientWidth);
        ASSERT_EQ(client.bottom, kClientHeight);

        const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
        SetWindowLongPtrW(hwnd, GWL_STYLE, style | WS_MINIMIZE);
        ASSERT_TRUE(IsIconic(hwnd));
        dlg.WatchNextPaint();
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        PumpFor(100);
        ASSERT_FALSE(dlg.erasures.empty());
        EXPECT_EQ(std::count(dlg.erasures.begin(), dlg.erasures.end(), WM_ICONERASEBKGND), 1);
        EXPECT_EQ(dlg.erasures.back(), static_cast<UINT>(WM_ICONERASEBKGND))
            << "no default painting after the icon";

        const int iconWidth = GetSystemMetrics(SM_CXICON);
        const int iconHeight = GetSystemMetrics(SM_CYICON);
        const int left = (kClientWidth - iconWidth + 1) / 2;
        const int top = (kClientHeight - iconHeight + 1) / 2;
        const HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
        const std::vector<std::optional<COLORREF>> expected =
            IconPixels(icon, iconWidth, iconHeight);
        const HDC dc = GetDC(hwnd);
        int opaque = 0;
        int mismatches = 0;
        for (int y = 0; y < iconHeight; ++y) {
            for (int x = 0; x < iconWidth; ++x) {
                if (const auto colour = expected[static_cast<std::size_t>(y * iconWidth + x)]) {
                    ++opaque;
                    mismatches += GetPixel(dc, left + x, top + y) == *colour ? 0 : 1;
                }
            }
        }
        ReleaseDC(hwnd, dc);
        SetWindowLongPtrW(hwnd, GWL_STYLE, style);
        ASSERT_GT(opaque, 0);
        EXPECT_EQ(mismatches, 0) << "of " << opaque << " icon pixels at " << left << "," << top;
    });
}

} // namespace
