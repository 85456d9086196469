#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

struct CFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using CFile = std::unique_ptr<std::FILE, CFileCloser>;

// std::fopen for a UTF-8 path; null with errno set when it fails. `mode` is one of fopen's ASCII
// modes.
CFile OpenCFile(const std::string& path, const char* mode);

// The open file's length in bytes; nullopt with errno set when the system cannot tell.
std::optional<std::uint64_t> CFileSize(std::FILE* file);

// Cuts the open file back to `size` bytes; false with errno set on failure.
bool TruncateCFile(std::FILE* file, std::uint64_t size);
