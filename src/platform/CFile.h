#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

struct CFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using CFile = std::unique_ptr<std::FILE, CFileCloser>;

// std::fopen for a UTF-8 path; null with `error` set when it fails. `mode` is one of fopen's
// ASCII modes.
CFile OpenCFile(const std::string& path, const char* mode, std::error_code& error);

// The plain file at `path` (UTF-8) opened as fopen's "a+b" does, made when missing. What is at
// that name is never followed nor waited on: a link (or other reparse point) is refused with
// FileKindError::Link, a folder, FIFO or device with FileKindError::NotPlainFile. Null with
// `error` set when it fails.
CFile OpenPlainFileToAppend(const std::string& path, std::error_code& error);

// The open file's length in bytes; nullopt with errno set when the system cannot tell.
std::optional<std::uint64_t> CFileSize(std::FILE* file);

// Cuts the open file back to `size` bytes; false with errno set on failure.
bool TruncateCFile(std::FILE* file, std::uint64_t size);
