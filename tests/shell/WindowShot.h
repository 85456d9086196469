#pragma once

#include <windows.h>

#include <string>

// Saves what the screen shows of `window` (its whole rectangle) as a 24-bit BMP file at `path`;
// false when the file cannot be written.
bool SaveWindowShot(HWND window, const std::wstring& path);
