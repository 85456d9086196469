#pragma once

#include <windows.h>

#include <string>

// The window's text, as the platform holds it.
std::wstring WindowTextOf(HWND hwnd);
