#pragma once

#include <string>
#include <string_view>

// Text crosses into the platform as UTF-16; inside the program it is GBK (code page 936).
inline constexpr unsigned kGbkCodePage = 936;

std::wstring WideFromGbk(std::string_view text);
std::string GbkFromWide(std::wstring_view text);
