/*
 * Folder helpers over std::filesystem that report failures as error codes instead of throwing.
 */
#include "platform/Folders.h"

#include <filesystem>

std::error_code CreateFolders(const std::string& folder) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    return code;
}

std::vector<std::string> PlainFileNames(const std::string& folder, std::error_code& error) {
    std::vector<std::string> names;
    error.clear();
    // Iteration stops at the first error from opening or advancing, and the names found so far are
    // kept.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // A failed symlink_status gives a non-regular type, so that entry is just left out.
        std::error_code statusCode;
        if (entry->symlink_status(statusCode).type() == std::filesystem::file_type::regular) {
            names.push_back(entry->path().filename().string());
        }
    }
    return names;
}

std::error_code RemoveFile(const std::string& path) {
    std::error_code code;
    // remove returns false without an error when nothing was there; that case is reported as
    // no_such_file_or_directory.
    if (!std::filesystem::remove(path, code) && !code) {
        code = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    return code;
}
