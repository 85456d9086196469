/*
 * Reads a window's full text as UTF-16.
 */
#include "framework/WindowText.h"

std::wstring WindowTextOf(HWND hwnd) {
    // One extra character leaves room for the terminator; the string is then cut to the number of
    // characters actually copied, which can be fewer than the reported length.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}
