#pragma once

#include <windows.h>

#include <system_error>

// Windows' own error numbers (GetLastError, the registry's and the service manager's results).
// message() is the system's text for the number (UTF-8, in the system's language, without the
// closing full stop) followed by "(error N)".
const std::error_category& Win32Category();

inline std::error_code Win32Error(DWORD error) {
    return {static_cast<int>(error), Win32Category()};
}

inline std::error_code LastWin32Error() {
    return Win32Error(GetLastError());
}

// Whether `error` is the Windows error `number`.
inline bool IsWin32Error(const std::error_code& error, DWORD number) {
    return error.category() == Win32Category() && error.value() == static_cast<int>(number);
}
