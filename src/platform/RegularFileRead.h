#pragma once

#include <cstdint>
#include <string>
#include <system_error>

// How reading a whole file ended.
enum class FileReadOutcome {
    Read,
    Missing,        // nothing at the path
    NotRegularFile, // a folder, a device, a FIFO, a socket...: never read
    TooLarge,       // more bytes than the reader takes: not read
    Unreadable,     // the system refused to open or read it (see `error`)
};

struct RegularFileRead {
    FileReadOutcome outcome = FileReadOutcome::Unreadable;
    std::string text;      // the whole file when Read
    std::error_code error; // why, when Unreadable
};

// Reads the regular file at `path` (UTF-8) when it holds at most `maxBytes`. It is opened without
// blocking and its type is taken from the opened file, so a FIFO or a device at the path (or a
// link to one) is refused rather than waited on or read without end. A link to a regular file is
// followed.
RegularFileRead ReadRegularFile(const std::string& path, std::uint64_t maxBytes);
