#pragma once

#include <string>
#include <utility>
#include <vector>

// What came of running a program.
struct ProgramRun {
    enum class Outcome { Exited, TimedOut, NotStarted };

    Outcome outcome = Outcome::NotStarted;
    int exitCode = 0;
    std::string error; // NotStarted: why

    static ProgramRun Exited(int code) { return {Outcome::Exited, code, {}}; }
    static ProgramRun TimedOut() { return {Outcome::TimedOut, 0, {}}; }
    static ProgramRun NotStarted(std::string why) {
        return {Outcome::NotStarted, 0, std::move(why)};
    }
};

// Runs `argv` (UTF-8; the program first, found on the PATH when it names no folder) without a
// shell, with the environment of this process and `environment` over it, its output discarded.
// Waits `timeoutMs` at most, then ends it.
ProgramRun RunProgram(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      long long timeoutMs);
