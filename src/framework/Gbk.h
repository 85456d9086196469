#pragma once

#include <string>
#include <string_view>

// Text crosses into the platform as UTF-16; inside the program it is GBK (code page 936).
inline constexpr unsigned kGbkCodePage = 936;

// Between the narrow text of `codePage` and UTF-16.
std::wstring WideFromCodePage(unsigned codePage, std::string_view text);
std::string CodePageFromWide(unsigned codePage, std::wstring_view text);

inline std::wstring WideFromGbk(std::string_view text) {
    return WideFromCodePage(kGbkCodePage, text);
}
inline std::string GbkFromWide(std::wstring_view text) {
    return CodePageFromWide(kGbkCodePage, text);
}
