#pragma once

#include <windows.h>

#include <string>

// A message box captioned with the application's name and owned by the main window, or by the
// program's active window when that is one of the main window's own (a modal dialog over it). An
// OK-only box that asks for no icon gets the exclamation icon. Returns the button pressed.
int AfxMessageBox(const std::string& text, UINT nType = MB_OK, UINT nIDHelp = 0);
