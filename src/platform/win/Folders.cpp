/*
 * Creates chains of folders, lists a folder's plain files and deletes files. UTF-8 paths are
 * turned into UTF-16 for the system calls, and system failures become error codes.
 */
#include "platform/Folders.h"

#include <windows.h>

#include "platform/Utf8Path.h"
#include "platform/win/CodePageText.h"
#include "platform/win/SystemError.h"

namespace {

// Why a folder could not be searched: where a file stands in its place, the system's own answer
// (a path not found, a name not valid) hides that.
std::error_code SearchError(const std::string& folder, DWORD error) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(folder).c_str());
    const bool file =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return file ? std::make_error_code(std::errc::not_a_directory) : ErrorOf(error);
}

} // namespace

std::error_code CreateFolders(const std::string& folder) {
    const std::wstring path = WideFromUtf8(folder);
    if (CreateDirectoryW(path.c_str(), nullptr)) {
        return {};
    }
    DWORD error = GetLastError();
    // A missing parent is made first, recursively, and then this folder is tried again. For a/b/c
    // where only a exists: c fails, a/b is created, then c.
    if (error == ERROR_PATH_NOT_FOUND) {
        const std::string parent = ParentFolder(folder);
        // Where ParentFolder gives nothing or the same path there is no parent to make, so the
        // original error is returned.
        if (parent.empty() || parent == folder) {
            return ErrorOf(error);
        }
        if (const std::error_code made = CreateFolders(parent)) {
            return made;
        }
        if (CreateDirectoryW(path.c_str(), nullptr)) {
            return {};
        }
        error = GetLastError();
    }
    // An existing entry, including one that appeared between the calls, counts as success only
    // when it is a folder.
    if (error == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        const bool isFolder =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return isFolder ? std::error_code() : std::make_error_code(std::errc::not_a_directory);
    }
    return ErrorOf(error);
}

std::vector<std::string> PlainFileNames(const std::string& folder, std::error_code& error) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(WideFromUtf8(JoinPath(folder, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        error = SearchError(folder, GetLastError());
        return names;
    }
    constexpr DWORD kNotPlain =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    // The pattern * also matches . and .., which carry the directory attribute and are skipped
    // along with folders, links and devices.
    do {
        if ((found.dwFileAttributes & kNotPlain) == 0) {
            names.push_back(Utf8FromWide(found.cFileName));
        }
    } while (FindNextFileW(search, &found));
    const DWORD stopped = GetLastError();
    // ERROR_NO_MORE_FILES marks a complete listing; any other stop is reported, and the names
    // found so far are still returned.
    error = stopped == ERROR_NO_MORE_FILES ? std::error_code() : ErrorOf(stopped);
    FindClose(search);
    return names;
}

std::error_code RemoveFile(const std::string& path) {
    return DeleteFileW(WideFromUtf8(path).c_str()) ? std::error_code() : ErrorOf(GetLastError());
}
