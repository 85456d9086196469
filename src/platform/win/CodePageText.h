#pragma once

#include <string>
#include <string_view>

// Between the narrow text of `codePage` and UTF-16, the platform's own text.
std::wstring WideFromCodePage(unsigned codePage, std::string_view text);
std::string CodePageFromWide(unsigned codePage, std::wstring_view text);

// Settings, paths and error texts are UTF-8.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
