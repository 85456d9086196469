#include "platform/CFile.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <string>

#include "platform/FileKindError.h"
#include "platform/win/CodePageText.h"
#include "platform/win/SystemError.h"

namespace {

// No error when the handle's file is a plain one on a disk; else why not.
std::error_code CheckPlainFile(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information)) {
        return ErrorOf(GetLastError());
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return FileKindError::Link;
    }
    const bool plain = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                       GetFileType(file) == FILE_TYPE_DISK;
    return plain ? std::error_code() : FileKindError::NotPlainFile;
}

// The C library's stream over `file`, which it then owns; the handle is closed when that fails.
std::FILE* AppendStream(HANDLE file, std::error_code& error) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_BINARY);
    if (fd < 0) {
        error = {errno, std::generic_category()};
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "a+b");
    if (stream == nullptr) {
        error = {errno, std::generic_category()};
        _close(fd);
    }
    return stream;
}

} // namespace

CFile OpenCFile(const std::string& path, const char* mode, std::error_code& error) {
    const std::string_view narrow(mode);
    const std::wstring wide(narrow.begin(), narrow.end());
    CFile file(_wfopen(WideFromUtf8(path).c_str(), wide.c_str()));
    error = file ? std::error_code() : std::error_code(errno, std::generic_category());
    return file;
}

CFile OpenPlainFileToAppend(const std::string& path, std::error_code& error) {
    // The sharing _wfopen grants; FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, which is
    // then refused, instead of what it points to.
    const HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = ErrorOf(GetLastError());
        return nullptr;
    }
    error = CheckPlainFile(file);
    if (error) {
        CloseHandle(file);
        return nullptr;
    }
    return CFile(AppendStream(file, error));
}

std::optional<std::uint64_t> CFileSize(std::FILE* file) {
    const __int64 size = _filelengthi64(_fileno(file));
    if (size < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size);
}

bool TruncateCFile(std::FILE* file, std::uint64_t size) {
    return _chsize_s(_fileno(file), static_cast<__int64>(size)) == 0;
}
