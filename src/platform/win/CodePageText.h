#pragma once

#include <string>
#include <string_view>

// Between the narrow text of `codePage` and UTF-16, the platform's own text.
std::wstring WideFromCodePage(unsigned codePage, std::string_view text);
std::string CodePageFromWide(unsigned codePage, std::wstring_view text);
