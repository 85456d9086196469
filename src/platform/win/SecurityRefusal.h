#pragma once

#include <system_error>
#include <type_traits>

// Why a file or folder that the service trusts is refused.
enum class SecurityRefusal {
    // A link, junction or mount point (reparse point): what it leads to is not what was checked.
    ReparsePoint = 1,
    // A user who is not an administrator may change it, or the folders that hold it.
    ChangeableByUsers,
};

const std::error_category& SecurityRefusalCategory();

inline std::error_code make_error_code(SecurityRefusal refusal) {
    return {static_cast<int>(refusal), SecurityRefusalCategory()};
}

template <> struct std::is_error_code_enum<SecurityRefusal> : std::true_type {};
