/*
 * Creates an empty, uniquely named folder under the temp directory and removes it, with its
 * contents, on destruction.
 */
#include "TempFolder.h"

#include <windows.h>

#include <string>

TempFolder::TempFolder() {
    static int made = 0;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // A counter shared across the process, combined with the process id, names the folder, and
    // names that already exist are skipped.
    do {
        m_path = base / ("sorvane-shell-" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(++made));
    } while (std::filesystem::exists(m_path));
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}
