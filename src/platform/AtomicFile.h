#pragma once

#include <string>
#include <string_view>
#include <system_error>

// Replaces the file at `path` with `content`: the content goes to a temporary file in the same
// folder, which then takes the file's place in one step, so a reader (or a crash) sees the old
// file or the new one, never a part. On failure the error says why and the old file is untouched.
// `path` is UTF-8.
std::error_code WriteFileAtomically(const std::string& path, std::string_view content);
