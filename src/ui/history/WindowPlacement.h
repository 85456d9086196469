#pragma once

#include "settings/SettingsFile.h"

#include <windows.h>

#include <optional>
#include <string_view>

// A window's place and size, kept in a section of its own in the settings file: "left", "top",
// "width" and "height" in pixels, as the window's normal (not minimised or maximised) rectangle.

// The window's rectangle as last kept; none when the section lacks it, holds something else, or
// places the window on no monitor.
std::optional<RECT> KeptWindowRect(const SettingsFile& file, std::string_view section);
// Keeps the normal rectangle of `hwnd` in its section of the file, touching nothing else; false
// when it could not be saved (never over a file that does not load cleanly).
bool KeepWindowRect(SettingsFile& file, std::string_view section, HWND hwnd);
// Puts `hwnd` at `rect` as its normal rectangle, without showing it.
void PlaceWindow(HWND hwnd, const RECT& rect);
