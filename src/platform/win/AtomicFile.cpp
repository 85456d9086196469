// rand_s comes with this.
#define _CRT_RAND_S

#include "platform/AtomicFile.h"

#include <windows.h>

#include <cstdlib>

#include "platform/win/CodePageText.h"
#include "platform/win/SystemError.h"

namespace {

constexpr const char* kTemporarySuffix = ".tmp";
constexpr int kRandomCharacters = 6;
constexpr const char* kNameCharacters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr unsigned kNameCharacterCount = 36;
// Names taken by others before one is free; past this something is planting them on purpose.
constexpr int kNameAttempts = 100;

// `path`, a dot, six characters from the system's random numbers and ".tmp".
std::string TemporaryName(const std::string& path) {
    std::string name = path + ".";
    for (int i = 0; i < kRandomCharacters; ++i) {
        unsigned random = 0;
        rand_s(&random);
        name += kNameCharacters[random % kNameCharacterCount];
    }
    return name + kTemporarySuffix;
}

// A new file made by this call under a name no one else holds (CREATE_NEW), never opened
// through a link or another reparse point.
HANDLE CreateTemporary(const std::string& path, std::string& name, std::error_code& error) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = TemporaryName(path);
        const HANDLE file =
            CreateFileW(WideFromUtf8(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            return file;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            error = ErrorOf(GetLastError());
            return INVALID_HANDLE_VALUE;
        }
    }
    error = std::make_error_code(std::errc::file_exists);
    return INVALID_HANDLE_VALUE;
}

} // namespace

std::error_code WriteFileAtomically(const std::string& path, std::string_view content,
                                    FileReaders /*readers*/) {
    std::string temporary;
    std::error_code error;
    const HANDLE file = CreateTemporary(path, temporary, error);
    if (file == INVALID_HANDLE_VALUE) {
        return error;
    }
    DWORD written = 0;
    const bool ok =
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        written == content.size() && FlushFileBuffers(file);
    if (!ok) {
        error = ErrorOf(GetLastError());
    }
    CloseHandle(file);
    const std::wstring nativeTemporary = WideFromUtf8(temporary);
    if (ok && MoveFileExW(nativeTemporary.c_str(), WideFromUtf8(path).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return {};
    }
    if (ok) {
        error = ErrorOf(GetLastError());
    }
    DeleteFileW(nativeTemporary.c_str());
    return error;
}
