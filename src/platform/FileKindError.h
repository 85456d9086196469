#pragma once

#include <system_error>
#include <type_traits>

// A file refused for what it is, where the system itself would have opened it.
enum class FileKindError {
    Link = 1,     // a symbolic link, junction or other reparse point: never followed
    NotPlainFile, // a folder, FIFO, socket or device
};

std::error_code make_error_code(FileKindError error);

template <> struct std::is_error_code_enum<FileKindError> : std::true_type {};
