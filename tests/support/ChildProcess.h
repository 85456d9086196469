// Child processes of a test: one the kit starts and ends, or one the test forked itself and
// waits on. POSIX only.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// A program a test starts, in a process group of its own, with stdout and stderr going to a
// file. Whatever a test does, the destructor ends it (SIGTERM, then SIGKILL) and reaps it, so no
// server outlives its test.
class ChildProcess {
public:
    // Starts `program` (a path, or a name looked up in PATH) with `arguments`; it reads
    // `inputFile` and its output goes to `outputFile`. Started() is false, and Output() says
    // why, when it could not start.
    ChildProcess(std::string program, std::vector<std::string> arguments,
                 std::filesystem::path outputFile, std::filesystem::path inputFile = "/dev/null");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    int Pid() const { return m_pid; }
    std::string Output() const;

    // Sends `signal` to the process group.
    void Signal(int signal) const;
    // Waits for the process to end; its exit code (128 + signal when a signal ended it), or
    // nullopt when it is still running at the deadline.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    // Waits until the output holds `text`, or the process ends, or the deadline passes.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);

private:
    int m_pid = -1;
    std::optional<int> m_exitCode;
    std::filesystem::path m_outputFile;
    std::string m_startError;
};

// The full path of `name` in PATH; empty when it is not there.
std::filesystem::path FindInPath(const std::string& name);

// Reads `fd` until `text` has arrived, the other end closes or `timeoutMs` passes without output.
bool ReadUntil(int fd, const std::string& text, int timeoutMs);

// Waits for the child `pid` to end: its exit code, or 128 + the signal that ended it; -1 when it
// had to be killed after `timeoutMs`.
int WaitForExit(pid_t pid, int timeoutMs);
