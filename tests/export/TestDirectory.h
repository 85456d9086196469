#pragma once

#include <filesystem>
#include <string>

// A fresh directory for one test under the system's temporary folder, removed with its content
// at the end.
class TestDirectory {
public:
    TestDirectory();
    ~TestDirectory();
    TestDirectory(const TestDirectory&) = delete;
    TestDirectory& operator=(const TestDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& file);
void WriteWholeFile(const std::filesystem::path& file, const std::string& content);

// A port on 127.0.0.1 that was free a moment ago, for a server that cannot be asked to take
// any free port itself.
int FreeLoopbackPort();

// The resident memory of a process, in KiB; -1 when it cannot be read.
long ResidentKiB(int pid);
