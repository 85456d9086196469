#pragma once

#include <string>
#include <system_error>

// Makes `folder` (a UTF-8 path) and any missing folders above it; no error when it is already a
// folder.
std::error_code CreateFolders(const std::string& folder);
