/*
 * Opens a path without following reparse points and checks what was opened;
 * FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened as well.
 */
#include "platform/win/NoReparseOpen.h"

#include "platform/win/SecurityRefusal.h"
#include "platform/win/Win32Error.h"

std::error_code OpenWithoutReparse(const std::wstring& path, DWORD access, FileHandle& file,
                                   BY_HANDLE_FILE_INFORMATION& information) {
    file.reset(CreateFileW(
        path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        // The invalid value is not a handle to close, so ownership is dropped instead of letting
        // FileHandle call CloseHandle on it.
        file.release();
        return LastWin32Error();
    }
    if (!GetFileInformationByHandle(file.get(), &information)) {
        return LastWin32Error();
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return SecurityRefusal::ReparsePoint;
    }
    return {};
}
