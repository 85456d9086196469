#include "platform/Folders.h"

#include <filesystem>

std::error_code CreateFolders(const std::string& folder) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    return code;
}
