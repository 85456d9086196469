/*
 * The same UTF-8 and UTF-16 conversion as WideFromUtf8 and Utf8FromWide, under names meant for
 * paths.
 */
#include "platform/win/NativePath.h"

#include <windows.h>

#include "platform/win/CodePageText.h"

std::wstring NativePath(std::string_view utf8Path) {
    return WideFromCodePage(CP_UTF8, utf8Path);
}

std::string Utf8FromNativePath(std::wstring_view path) {
    return CodePageFromWide(CP_UTF8, path);
}
