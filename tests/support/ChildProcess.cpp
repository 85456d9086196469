/*
 * Starts and supervises a test's child processes on POSIX. ChildProcess spawns a program in a new
 * process group, with stdin from a file and stdout and stderr in one output file, and polls
 * waitpid for its exit code. On destruction it sends SIGTERM to the group, then SIGKILL after a
 * grace period, before reaping it. Output re-reads the whole file on each call, and WaitForOutput
 * polls it. The free functions serve processes a test forked itself: a PATH lookup, a read that
 * waits for text, and a wait that reaps or kills a pid.
 */
#ifndef _WIN32

#include "support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPollInterval = 20ms;
constexpr int kExitPollMs = 5;
constexpr auto kTermGrace = 5s;

} // namespace

std::filesystem::path FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    // Empty PATH entries are skipped rather than taken as the current folder, and an unset PATH
    // finds nothing.
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

ChildProcess::ChildProcess(std::string program, std::vector<std::string> arguments,
                           std::filesystem::path outputFile, std::filesystem::path inputFile)
    : m_outputFile(std::move(outputFile)) {
    // argv points into program and arguments, which outlive the posix_spawnp call; argv[0] is the
    // program as given.
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // stderr is duplicated from the already opened stdout, so both streams share one file offset
    // and land in one file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Process group 0 makes the child the leader of a new group whose id is its pid, so kill(-pid)
    // in Signal reaches it and anything it starts.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    pid_t pid = -1;
    const int failed =
        posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number instead of setting errno. On failure m_pid stays -1, so
    // Started() is false and Output() returns this message.
    if (failed != 0) {
        m_startError = program + ": " + std::strerror(failed);
        return;
    }
    m_pid = pid;
}

ChildProcess::~ChildProcess() {
    // There is nothing to end if the process never started or its exit code has already been
    // reaped.
    if (!Started() || m_exitCode) {
        return;
    }
    Signal(SIGTERM);
    if (!WaitForExit(kTermGrace)) {
        Signal(SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

std::string ChildProcess::Output() const {
    if (!m_startError.empty()) {
        return m_startError;
    }
    std::ifstream in(m_outputFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void ChildProcess::Signal(int signal) const {
    if (Started() && !m_exitCode) {
        ::kill(-m_pid, signal);
    }
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (Started() && !m_exitCode) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            // A process ended by a signal reports 128 + the signal, as shells do; e.g. SIGKILL (9)
            // gives 137.
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (Clock::now() >= deadline) {
            break;
        } else {
            std::this_thread::sleep_for(kPollInterval);
        }
    }
    return m_exitCode;
}

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        if (Output().find(text) != std::string::npos) {
            return true;
        }
        // A zero-timeout WaitForExit reaps a process that has ended. The output is checked once
        // more because the text may have been written just before the end.
        if (Clock::now() >= deadline || WaitForExit(0ms)) {
            return Output().find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

bool ReadUntil(int fd, const std::string& text, int timeoutMs) {
    std::string seen;
    pollfd wanted{fd, POLLIN, 0};
    // poll returning 0 means timeoutMs passed with nothing to read, which ends the loop; the
    // timeout starts afresh for each read.
    while (seen.find(text) == std::string::npos && poll(&wanted, 1, timeoutMs) > 0) {
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    return seen.find(text) != std::string::npos;
}

int WaitForExit(pid_t pid, int timeoutMs) {
    // Only the sleeps are counted, so e.g. timeoutMs 100 allows 20 polls 5 ms apart before the
    // SIGKILL.
    for (int waited = 0; waited < timeoutMs; waited += kExitPollMs) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(kExitPollMs * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

#endif
