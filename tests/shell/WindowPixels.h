#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What the screen shows of a rectangle, read through the screen's device context: every window's
// painting as the windows are stacked (under Wine, what the program painted, not what an X window
// manager may have drawn over it).
class ScreenPixels {
public:
    // Reads `screenRect` (screen coordinates).
    explicit ScreenPixels(const RECT& screenRect);

    // The colour at screen point (x, y), which must lie in the rectangle read.
    COLORREF At(int x, int y) const;

private:
    RECT m_rect;
    std::vector<COLORREF> m_pixels;
};

// Whether `colour` is text ink: dark enough to stand out from a light face.
bool IsInk(COLORREF colour);
// Ink pixels the screen shows within `screenRect`.
int InkIn(const ScreenPixels& pixels, const RECT& screenRect);
// Ink pixels of `text` drawn in black with `font` on white (one line, no clipping).
int TextInk(HFONT font, const std::wstring& text);
// The width of `text` drawn with `font`.
int TextWidth(HFONT font, const std::wstring& text);
// The window's client rectangle in screen coordinates, less `inset` pixels on every side.
RECT ClientOnScreen(HWND hwnd, int inset = 0);
