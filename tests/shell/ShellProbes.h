#pragma once

#include <windows.h>

#include <vector>

// Sends `message` (NIM_ADD, NIM_MODIFY, NIM_DELETE) straight to the shell for the tray icon of
// `hwnd`, bypassing the program.
BOOL NotifyShell(HWND hwnd, DWORD message);
// Whether the shell holds the tray icon of `hwnd`.
bool IconPresent(HWND hwnd);
// The state of each item of `menu`, by position.
std::vector<UINT> MenuItemStates(HMENU menu);
// Gives the window a client area of `width` by `height`, keeping its place.
void SetClientSize(HWND hwnd, int width, int height);
