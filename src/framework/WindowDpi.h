#pragma once

#include <windows.h>

// The pixels per inch a window is drawn at: its monitor's for a program aware of each monitor's
// scale, otherwise the system's.
UINT WindowDpi(HWND window);

// The standard resolution that lengths in pixels are first given for.
inline constexpr UINT kStandardDpi = 96;

// `pixels` at the standard resolution, at `dpi`.
inline int ScaledToDpi(int pixels, UINT dpi) {
    return MulDiv(pixels, static_cast<int>(dpi), static_cast<int>(kStandardDpi));
}
