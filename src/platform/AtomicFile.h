#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Replaces the file at `path` with `content`: the content goes to a temporary file in the same
// folder, which then takes the file's place in one step, so a reader (or a crash) sees the old
// file or the new one, never a part. On failure `error` says why and the old file is untouched.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::string& error);
