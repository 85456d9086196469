#pragma once

#include <windows.h>

#include <string>

// The framework's string: GBK text, usable wherever a std::string is.
class CString : public std::string {
public:
    using std::string::string;
    CString() = default;
    CString(const std::string& text) : std::string(text) {}
    CString(std::string&& text) : std::string(std::move(text)) {}

    // Replaces the text with string resource `id`; empty (and FALSE) when there is none.
    BOOL LoadString(UINT id);
};
