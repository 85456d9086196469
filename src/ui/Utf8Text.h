#pragma once

#include <string>
#include <string_view>

// Settings, paths and error texts are UTF-8; the program's own texts are GBK and the platform's
// UTF-16.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
// What GBK can hold of `text`; a character outside it becomes '?'.
std::string GbkFromUtf8(std::string_view text);
