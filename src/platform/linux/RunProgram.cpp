/*
 * Starts a program found through PATH with its standard streams on /dev/null, this process's
 * environment plus overrides, and a process group of its own. It then polls every 5 ms for the
 * program to end. The result is the exit status, the negated signal number when a signal ended it,
 * a timeout after the whole group has been killed and reaped, or the error text when spawning
 * failed.
 */
#include "platform/RunProgram.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(5);

// This process's environment with `overrides` over it.
std::vector<std::string>
EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // An entry without '=' makes find return npos, so the whole entry counts as the name.
        const std::string_view name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [overrideName, value] : overrides) {
            // An override replaces every inherited entry of that name. For example, overriding
            // LANG drops the inherited LANG and appends the new one at the end.
            replaced = replaced || name == overrideName;
        }
        if (!replaced) {
            entries.emplace_back(text);
        }
    }
    for (const auto& [name, value] : overrides) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// The pointers point into `texts`, which must outlive them and must not be resized. The array ends
// with the null pointer that argv and the environment need.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      long long timeoutMs) {
    // Copied because posix_spawnp takes non-const char pointers.
    std::vector<std::string> arguments = argv;
    std::vector<std::string> entries = EnvironmentWith(environment);
    const std::vector<char*> argumentPointers = Pointers(arguments);
    const std::vector<char*> entryPointers = Pointers(entries);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that ending it ends what it started too.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's group id equal to its own pid, which is why kill with -pid below
    // reaches the whole group.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, arguments.front().c_str(), &actions, &attributes,
                                     argumentPointers.data(), entryPointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return ProgramRun::NotStarted(std::strerror(error));
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // A child ended by signal 9 gives -9, while normal exits give 0 to 255.
            return ProgramRun::Exited(WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
        }
        if (done < 0 && errno != EINTR) {
            return ProgramRun::NotStarted(std::strerror(errno));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return ProgramRun::TimedOut();
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}
