/*
 * Reads a whole file from disk into text, up to a byte limit, and sorts failures into missing, not
 * a regular file, too large, or unreadable with a system error. The attributes, then the handle's
 * type, then its size are checked before any byte is read.
 */
#include "platform/RegularFileRead.h"

#include <windows.h>

#include "platform/win/CodePageText.h"
#include "platform/win/SystemError.h"

namespace {

constexpr DWORD kReadBlockBytes = 4096;

class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() {
        // A failed CreateFileW yields INVALID_HANDLE_VALUE, which must not be closed.
        if (m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

RegularFileRead Failed(FileReadOutcome outcome, DWORD error = ERROR_SUCCESS) {
    // Only outcomes that come from a failing system call carry an error code; the rest pass
    // ERROR_SUCCESS and get none.
    return {outcome, {}, error == ERROR_SUCCESS ? std::error_code() : ErrorOf(error)};
}

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace

RegularFileRead ReadRegularFile(const std::string& path, std::uint64_t maxBytes) {
    const std::wstring widePath = WideFromUtf8(path);
    // A folder cannot be opened as a file at all; told apart before the system refuses it.
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Failed(FileReadOutcome::NotRegularFile);
    }
    const Handle file(CreateFileW(widePath.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return IsMissing(error) ? Failed(FileReadOutcome::Missing)
                                : Failed(FileReadOutcome::Unreadable, error);
    }
    // Pipes, consoles and devices (NUL, COM1...) are not files on a disk.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        return Failed(FileReadOutcome::NotRegularFile);
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) {
        return Failed(FileReadOutcome::Unreadable, GetLastError());
    }
    // The size is checked first, so an oversized file is refused without reading any of it.
    if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
        return Failed(FileReadOutcome::TooLarge);
    }
    RegularFileRead read{FileReadOutcome::Read, {}, {}};
    char block[kReadBlockBytes];
    // One byte past the limit tells a file that grew after its size was taken.
    while (read.text.size() <= maxBytes) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), block, kReadBlockBytes, &got, nullptr)) {
            return Failed(FileReadOutcome::Unreadable, GetLastError());
        }
        if (got == 0) {
            return read;
        }
        read.text.append(block, got);
    }
    return Failed(FileReadOutcome::TooLarge);
}
