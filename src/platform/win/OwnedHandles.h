#pragma once

#include <windows.h>

#include <memory>

// Memory the system allocated with LocalAlloc (security descriptors, SID strings), freed with it.
struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreer>;

// A kernel handle, closed with it.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;
