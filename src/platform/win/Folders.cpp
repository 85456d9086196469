#include "platform/Folders.h"

#include <windows.h>

#include "platform/Utf8Path.h"
#include "platform/win/NativePath.h"

std::error_code CreateFolders(const std::string& folder) {
    const std::wstring path = NativePath(folder);
    if (CreateDirectoryW(path.c_str(), nullptr)) {
        return {};
    }
    DWORD error = GetLastError();
    if (const std::string parent = ParentFolder(folder);
        error == ERROR_PATH_NOT_FOUND && !parent.empty() && parent != folder) {
        if (const std::error_code made = CreateFolders(parent)) {
            return made;
        }
        if (CreateDirectoryW(path.c_str(), nullptr)) {
            return {};
        }
        error = GetLastError();
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {};
    }
    if (error == ERROR_ALREADY_EXISTS) {
        return std::make_error_code(std::errc::not_a_directory);
    }
    // In the C library's words where there are some: the system's own are in the ANSI code page.
    const std::error_condition condition =
        std::system_category().default_error_condition(static_cast<int>(error));
    return {condition.value(), condition.category()};
}
