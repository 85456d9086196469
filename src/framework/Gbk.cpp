/*
 * Converts between GBK and UTF-16 through the platform's code-page functions, in two passes: the
 * first call measures the result, and the second fills a buffer of exactly that size.
 */
#include "framework/Gbk.h"

#include <windows.h>

std::wstring WideFromGbk(std::string_view text) {
    // Empty input returns at once, since the conversion functions treat a zero length as failure.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // Passing a null buffer makes the call return only the number of wide characters needed.
    const int length = MultiByteToWideChar(kGbkCodePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(kGbkCodePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string GbkFromWide(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(kGbkCodePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string gbk(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(kGbkCodePage, 0, text.data(), size, gbk.data(), length, nullptr, nullptr);
    return gbk;
}
