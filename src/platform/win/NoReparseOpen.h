#pragma once

#include "platform/win/OwnedHandles.h"

#include <windows.h>

#include <string>
#include <system_error>

// Opens the file or folder at `path` itself, never what a reparse point there leads to, with
// `access`, and reads what it is into `information`; a reparse point is refused
// (SecurityRefusal::ReparsePoint).
std::error_code OpenWithoutReparse(const std::wstring& path, DWORD access, FileHandle& file,
                                   BY_HANDLE_FILE_INFORMATION& information);
