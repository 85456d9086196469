#pragma once

#include <string>
#include <string_view>
#include <system_error>

// Replaces the file at `path` with `content`: the content goes to a temporary file in the same
// folder, which then takes the file's place in one step, so a reader (or a crash) sees the old
// file or the new one, never a part. On failure the error says why and the old file is untouched.
// `path` is UTF-8.
//
// Who may read the file: everyone (collectors read the textfile from accounts of their own), or
// its owner alone (a file holding secrets). On Windows the file takes its folder's access rules:
// the settings' folders admit their owner, the system and administrators only.
enum class FileReaders { Everyone, OwnerOnly };
std::error_code WriteFileAtomically(const std::string& path, std::string_view content,
                                    FileReaders readers = FileReaders::Everyone);
