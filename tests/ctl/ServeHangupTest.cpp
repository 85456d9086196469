// SIGHUP makes serve read its settings again, but a hang-up that comes because its terminal has
// closed still stops it cleanly, as closing the terminal always did.
#ifndef _WIN32

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 20000;

TEST(ServeHangup, ClosingItsTerminalStopsServeWithExitZero) {
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const std::string side = ptsname(terminal);
    // Settings of their own: the defaults, whatever the user's file holds.
    const TempFolder folder;
    const std::string config = (folder.Path() / "settings.json").string();
    WriteWholeFile(config, "{}");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A session of its own whose controlling terminal is the new one, as in a terminal
        // window.
        close(terminal);
        setsid();
        const int own = open(side.c_str(), O_RDWR);
        for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            dup2(own, stream);
        }
        execl(SORVANECTL_PATH, "sorvanectl", "serve", "--simulate", "--listen", "127.0.0.1:0",
              "--interval", "100ms", "--config", config.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_TRUE(ReadUntil(terminal, "serving on http://", kTimeoutMs));
    close(terminal);
    EXPECT_EQ(WaitForExit(pid, kTimeoutMs), 0);
}

} // namespace

#endif
