#include "platform/AtomicFile.h"

#include <windows.h>

#include "platform/win/CodePageText.h"

namespace {

std::string LastErrorText(const std::string& path) {
    return path + ": error " + std::to_string(GetLastError());
}

} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error) {
    const std::string temporary = path + ".tmp";
    const std::wstring nativeTemporary = WideFromUtf8(temporary);
    const HANDLE file = CreateFileW(nativeTemporary.c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    if (ok && MoveFileExW(nativeTemporary.c_str(), WideFromUtf8(path).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    if (ok) {
        error = LastErrorText(path);
    }
    DeleteFileW(nativeTemporary.c_str());
    return false;
}
