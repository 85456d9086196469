// SIGHUP makes serve read its settings again, but a hang-up that comes because its terminal has
// closed still stops it cleanly, as closing the terminal always did; under nohup (SIGHUP ignored
// at the start) the terminal's hang-up stops nothing.
#ifndef _WIN32

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 20000;

// A pseudo-terminal's controlling side; its other side's name.
struct Terminal {
    int controller = -1;
    std::string side;
};

Terminal OpenTerminal() {
    Terminal terminal;
    terminal.controller = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal.controller >= 0 && grantpt(terminal.controller) == 0 &&
        unlockpt(terminal.controller) == 0) {
        terminal.side = ptsname(terminal.controller);
    }
    return terminal;
}

// In a child: a session of its own whose controlling terminal is `side`, as in a terminal window;
// its streams there, or its output to `output` when that is given (as nohup sends it to a file).
[[noreturn]] void ServeInTerminal(const std::string& side, int output, const std::string& config) {
    setsid();
    const int own = open(side.c_str(), O_RDWR);
    dup2(own, STDIN_FILENO);
    for (int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        dup2(output >= 0 ? output : own, stream);
    }
    execl(SORVANECTL_PATH, "sorvanectl", "serve", "--simulate", "--listen", "127.0.0.1:0",
          "--interval", "100ms", "--config", config.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// Settings of their own: the defaults, whatever the user's file holds.
struct DefaultSettings {
    DefaultSettings() { WriteWholeFile(path, "{}"); }

    const TempFolder folder;
    const std::string path = (folder.Path() / "settings.json").string();
};

TEST(ServeHangup, ClosingItsTerminalStopsServeWithExitZero) {
    const Terminal terminal = OpenTerminal();
    ASSERT_FALSE(terminal.side.empty());
    const DefaultSettings settings;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(terminal.controller);
        ServeInTerminal(terminal.side, -1, settings.path);
    }
    ASSERT_TRUE(ReadUntil(terminal.controller, "serving on http://", kTimeoutMs));
    close(terminal.controller);
    EXPECT_EQ(WaitForExit(pid, kTimeoutMs), 0);
}

// nohup: the hang-up of the closed terminal is taken as a reload, and serve goes on until asked
// to stop.
TEST(ServeHangup, UnderNohupClosingItsTerminalKeepsServing) {
    const Terminal terminal = OpenTerminal();
    ASSERT_FALSE(terminal.side.empty());
    const DefaultSettings settings;
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(terminal.controller);
        close(output[0]);
        signal(SIGHUP, SIG_IGN);
        ServeInTerminal(terminal.side, output[1], settings.path);
    }
    close(output[1]);
    ASSERT_TRUE(ReadUntil(output[0], "serving on http://", kTimeoutMs));
    close(terminal.controller);
    EXPECT_TRUE(ReadUntil(output[0], "settings read again", kTimeoutMs));
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "serve ended on the hang-up";
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForExit(pid, kTimeoutMs), 0);
    close(output[0]);
}

} // namespace

#endif
