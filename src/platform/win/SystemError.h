#pragma once

#include "platform/win/Win32Error.h"

#include <system_error>

// A Windows error code in the C library's words where there are some (as the Linux build reports
// the same failures), else in the system's own (Win32Category).
inline std::error_code ErrorOf(DWORD error) {
    const std::error_condition condition =
        std::system_category().default_error_condition(static_cast<int>(error));
    if (condition.category() == std::generic_category()) {
        return {condition.value(), condition.category()};
    }
    return Win32Error(error);
}
