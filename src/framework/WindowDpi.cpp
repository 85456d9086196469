/*
 * Gives a window's DPI: from GetDpiForWindow where the system has it, otherwise from the screen's
 * horizontal pixels per inch, and otherwise 96.
 */
#include "framework/WindowDpi.h"

UINT WindowDpi(HWND window) {
    // Looked up at run time: systems before Windows 10 have only the system's resolution.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Resolved once, on the first call, and reused for every later call.
    static const auto getDpiForWindow =
        reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow != nullptr && window != nullptr) {
        // A zero result counts as no answer and falls through to the screen's value.
        if (const UINT dpi = getDpiForWindow(window); dpi != 0) {
            return dpi;
        }
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kStandardDpi;
}
