#pragma once

#include "monitor/TickInterval.h"

#include <optional>
#include <string>
#include <vector>

// A sorvanectl command line, parsed.
struct CtlOptions {
    enum class Command {
        Help,
        Version,
        Read,
        Watch,
        Set,
        Journal,
        Profile,
        Serve,
        Service,
        Logon,
        Notify
    };
    enum class Format { Table, Json, Csv };

    Command command = Command::Help;
    // The subcommand whose help was asked for; empty for the general help.
    std::string helpTopic;
    Format format = Format::Table;
    bool simulate = false;
    int intervalMs = kNominalTickIntervalMs;
    std::optional<long long> count;
    std::optional<std::string> logDirectory;
    std::optional<std::string> configFile;
    // The arguments that are not options: set's rail and value, each possibly left out;
    // profile's action and name; notify's action and target.
    std::vector<std::string> positional;
    std::optional<std::string> listen;
    std::optional<std::string> textfileDirectory;
};

// The result of parsing: options, or a usage error to print on stderr.
struct ParsedCommandLine {
    CtlOptions options;
    std::string error;
};

// Parses the arguments after the program name (UTF-8).
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// "500ms", "2s", "1.5s", "5m" or "1h" as milliseconds; nothing when malformed, without its unit
// or outside 100 ms .. 1 h.
std::optional<int> ParseInterval(const std::string& text);

// The usage text of `topic` (a subcommand, or empty for all).
std::string UsageText(const std::string& topic);
