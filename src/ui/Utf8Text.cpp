/*
 * Converts text between UTF-8 and UTF-16 through the UTF-8 code page, and reaches GBK by way of
 * UTF-16.
 */
#include "ui/Utf8Text.h"

#include "framework/Gbk.h"

#include <windows.h>

std::wstring WideFromUtf8(std::string_view text) {
    return WideFromCodePage(CP_UTF8, text);
}

std::string Utf8FromWide(std::wstring_view text) {
    return CodePageFromWide(CP_UTF8, text);
}

std::string GbkFromUtf8(std::string_view text) {
    return GbkFromWide(WideFromUtf8(text));
}
