#pragma once

#include <windows.h>

#include <system_error>

// A Windows error code in the C library's words where there are some: the system's own are in
// the ANSI code page.
inline std::error_code ErrorOf(DWORD error) {
    const std::error_condition condition =
        std::system_category().default_error_condition(static_cast<int>(error));
    return {condition.value(), condition.category()};
}
