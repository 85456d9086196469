/*
 * Converts between narrow text in a Windows code page and UTF-16 by calling the system converter
 * twice: first with no buffer to learn the output length, then into a string of exactly that
 * length; the UTF-8 pair simply fixes the code page to CP_UTF8.
 */
#include "platform/win/CodePageText.h"

#include <windows.h>

std::wstring WideFromCodePage(unsigned codePage, std::string_view text) {
    // Empty input returns at once, since the system converters refuse a zero length.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string CodePageFromWide(unsigned codePage, std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::wstring WideFromUtf8(std::string_view text) {
    return WideFromCodePage(CP_UTF8, text);
}

std::string Utf8FromWide(std::wstring_view text) {
    return CodePageFromWide(CP_UTF8, text);
}
