#pragma once

#include <windows.h>

#include <string>

// A message box captioned with the application's name and owned by the main window. An OK-only
// box that asks for no icon gets the exclamation icon. Returns the button pressed.
int AfxMessageBox(const std::string& text, UINT nType = MB_OK, UINT nIDHelp = 0);
