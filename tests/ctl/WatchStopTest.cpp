// A watch stopped by SIGTERM ends cleanly: exit 0 and the log's last row whole.
#ifndef _WIN32

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 10000;

// Reads from `fd` until `lines` line ends have arrived or the time is up.
std::string ReadLines(int fd, int lines) {
    std::string text;
    pollfd wanted{fd, POLLIN, 0};
    while (std::count(text.begin(), text.end(), '\n') < lines && poll(&wanted, 1, kTimeoutMs) > 0) {
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

TEST(SorvanectlWatch, SigtermEndsCleanlyWithTheLogsLastRowWhole) {
    const TempFolder temp;
    const auto folder = temp.Path() / "log";
    const std::string log = folder.string();
    // Settings of their own: the defaults, whatever the user's file holds.
    const std::string config = (temp.Path() / "settings.json").string();
    WriteWholeFile(config, "{}");
    // The child writes its stdout into this pipe, so the parent can wait for the watch's rows
    // before it stops it.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(SORVANECTL_PATH, "sorvanectl", "watch", "--simulate", "--interval", "100ms", "--log",
              log.c_str(), "--config", config.c_str(), static_cast<char*>(nullptr));
        // This line runs only if execl fails; _exit skips the atexit handlers and stdio flushes
        // inherited from the test process.
        _exit(127);
    }
    // The parent closes its write end, so read returns 0 once the child has exited and no writer
    // remains.
    close(out[1]);
    // Three rows show the watch is ticking before SIGTERM arrives.
    const std::string lines = ReadLines(out[0], 3);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << lines;
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForExit(pid, kTimeoutMs), 0);
    close(out[0]);

    ASSERT_TRUE(std::filesystem::exists(folder));
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string text = ReadWholeFile(entry.path());
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the last row ends whole";
        // Searching back from size-3 skips the final CRLF and finds the one before the last row.
        // For "a\r\nb,c\r\n", rfind gives 1 and the substring starts at 3.
        const std::string last = text.substr(text.rfind("\r\n", text.size() - 3) + 2);
        // Eight commas mean the last row holds all nine fields.
        EXPECT_EQ(std::count(last.begin(), last.end(), ','), 8) << last;
    }
}

} // namespace

#endif
