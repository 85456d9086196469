#pragma once

#include "platform/win/CodePageText.h"

// Text crosses into the platform as UTF-16; inside the program it is GBK (code page 936).
inline constexpr unsigned kGbkCodePage = 936;

inline std::wstring WideFromGbk(std::string_view text) {
    return WideFromCodePage(kGbkCodePage, text);
}
inline std::string GbkFromWide(std::wstring_view text) {
    return CodePageFromWide(kGbkCodePage, text);
}
