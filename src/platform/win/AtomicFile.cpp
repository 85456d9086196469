#include "platform/AtomicFile.h"

#include <windows.h>

namespace {

std::string LastErrorText(const std::filesystem::path& path) {
    return path.string() + ": error " + std::to_string(GetLastError());
}

} // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::string& error) {
    std::filesystem::path temporary = path;
    temporary += L".tmp";
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = LastErrorText(temporary);
        return false;
    }
    DWORD written = 0;
    const bool ok =
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        written == content.size() && FlushFileBuffers(file);
    if (!ok) {
        error = LastErrorText(temporary);
    }
    CloseHandle(file);
    if (ok && MoveFileExW(temporary.c_str(), path.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    if (ok) {
        error = LastErrorText(path);
    }
    DeleteFileW(temporary.c_str());
    return false;
}
