#pragma once

#include <string>
#include <string_view>

// Between the core's UTF-8 paths and the system's UTF-16 ones.
std::wstring NativePath(std::string_view utf8Path);
std::string Utf8FromNativePath(std::wstring_view path);
