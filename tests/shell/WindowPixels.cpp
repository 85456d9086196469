/*
 * Reads what the screen shows and counts dark "ink" pixels, so tests can compare a window's text
 * with the same text drawn alone. ScreenPixels copies a screen rectangle once into a top-down
 * 32-bit DIB and keeps it as COLORREFs. InkIn counts ink inside part of that copy. TextInk draws
 * text black on white in an off-screen bitmap and counts its ink, and ClientOnScreen gives a
 * window's client area in the screen coordinates the other functions take.
 */
#include "WindowPixels.h"

namespace {

constexpr int kInkLuminance = 0x60;
// Room for any one line of the dialogs' texts.
constexpr SIZE kTextCanvas = {800, 100};

} // namespace

ScreenPixels::ScreenPixels(const RECT& screenRect) : m_rect(screenRect) {
    const int width = screenRect.right - screenRect.left;
    const int height = screenRect.bottom - screenRect.top;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // The negative height makes the DIB top-down, so pixel i lies at x = i % width, y = i / width
    // from the rectangle's top-left, which is the order At indexes.
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ original = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, screenRect.left, screenRect.top, SRCCOPY);
    // BitBlt may still be queued; the flush ensures the DIB bits are written before they are read
    // directly below.
    GdiFlush();
    const auto* row = static_cast<const DWORD*>(bits);
    m_pixels.reserve(static_cast<size_t>(width) * height);
    for (int i = 0; i < width * height; ++i) {
        // A 32-bit BI_RGB pixel read as a DWORD is 0x00RRGGBB, blue in the low byte, while a
        // COLORREF keeps red in the low byte, so the channels are swapped.
        const DWORD bgrx = row[i];
        m_pixels.push_back(RGB((bgrx >> 16) & 0xFF, (bgrx >> 8) & 0xFF, bgrx & 0xFF));
    }
    SelectObject(memory, original);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

COLORREF ScreenPixels::At(int x, int y) const {
    const int width = m_rect.right - m_rect.left;
    // The rectangle's top-left is index 0; e.g. with left 100, top 50 and width 200, point (103,
    // 52) is index 2 * 200 + 3 = 403.
    return m_pixels[static_cast<size_t>(y - m_rect.top) * width + (x - m_rect.left)];
}

bool IsInk(COLORREF colour) {
    // The integer weights 3:6:1 approximate perceived brightness. E.g. pure red gives 255 * 3 / 10
    // = 76, below 0x60 (96), so it counts as ink; pure green gives 153 and does not.
    const int luminance = (GetRValue(colour) * 3 + GetGValue(colour) * 6 + GetBValue(colour)) / 10;
    return luminance < kInkLuminance;
}

int InkIn(const ScreenPixels& pixels, const RECT& screenRect) {
    int ink = 0;
    for (int y = screenRect.top; y < screenRect.bottom; ++y) {
        for (int x = screenRect.left; x < screenRect.right; ++x) {
            ink += IsInk(pixels.At(x, y)) ? 1 : 0;
        }
    }
    return ink;
}

int TextInk(HFONT font, const std::wstring& text) {
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, kTextCanvas.cx, kTextCanvas.cy);
    // The screen DC only serves to make a compatible DC and bitmap, so it can go back before
    // drawing.
    ReleaseDC(nullptr, screen);
    const HGDIOBJ originalBitmap = SelectObject(memory, bitmap);
    const HGDIOBJ originalFont = SelectObject(memory, font);
    RECT canvas{0, 0, kTextCanvas.cx, kTextCanvas.cy};
    FillRect(memory, &canvas, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(memory, RGB(0, 0, 0));
    SetBkMode(memory, TRANSPARENT);
    TextOutW(memory, 0, 0, text.c_str(), static_cast<int>(text.size()));
    int ink = 0;
    for (int y = 0; y < kTextCanvas.cy; ++y) {
        for (int x = 0; x < kTextCanvas.cx; ++x) {
            // Pixels the text does not touch stay white from FillRect, so only the text's own dark
            // pixels are counted.
            ink += IsInk(GetPixel(memory, x, y)) ? 1 : 0;
        }
    }
    SelectObject(memory, originalFont);
    SelectObject(memory, originalBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return ink;
}

int TextWidth(HFONT font, const std::wstring& text) {
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ original = SelectObject(screen, font);
    SIZE size{};
    GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(screen, original);
    ReleaseDC(nullptr, screen);
    return size.cx;
}

RECT ClientOnScreen(HWND hwnd, int inset) {
    RECT client{};
    GetClientRect(hwnd, &client);
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // Negative amounts shrink every side; e.g. a 300 by 200 client whose origin is at screen (10,
    // 20), with inset 2, gives 12, 22 to 308, 218.
    InflateRect(&client, -inset, -inset);
    return client;
}
