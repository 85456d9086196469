// Waits on a child process of a test: its output, its exit. POSIX only.
#pragma once

#include <csignal>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Reads `fd` until `text` has arrived, the other end closes or `timeoutMs` passes without output.
inline bool ReadUntil(int fd, const std::string& text, int timeoutMs) {
    std::string seen;
    pollfd wanted{fd, POLLIN, 0};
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

// The exit code, or 128 + the signal that ended it; -1 when it had to be killed after
// `timeoutMs`.
inline int WaitForExit(pid_t pid, int timeoutMs) {
    constexpr int kPollMs = 5;
    for (int waited = 0; waited < timeoutMs; waited += kPollMs) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(kPollMs * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}
