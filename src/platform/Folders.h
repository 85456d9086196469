#pragma once

#include <string>
#include <system_error>
#include <vector>

// Makes `folder` (a UTF-8 path) and any missing folders above it; no error when it is already a
// folder.
std::error_code CreateFolders(const std::string& folder);

// The names of the plain files in `folder` (UTF-8), seen without following links: folders,
// links, junctions and devices are left out. `error` is set when the folder cannot be read (the
// names are then not all there).
std::vector<std::string> PlainFileNames(const std::string& folder, std::error_code& error);

// Removes the file at `path` (UTF-8); a link is removed itself, never what it points to.
std::error_code RemoveFile(const std::string& path);
