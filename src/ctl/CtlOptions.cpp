#include "ctl/CtlOptions.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {

using Command = CtlOptions::Command;

constexpr int kMinIntervalMs = 100;
constexpr int kMaxIntervalMs = 3600 * 1000;

struct Subcommand {
    std::string_view name;
    Command command;
    std::string_view options; // accepted options, space-separated; "=" marks one taking a value
    std::string_view usage;
};

constexpr Subcommand kSubcommands[] = {
    {"read", Command::Read, "--json --csv --simulate --config=",
     "sorvanectl read [--json | --csv] [--simulate] [--config FILE]\n"
     "  One reading of every sensor: a table, the JSON of `sensors -j`, or the CSV log's headers\n"
     "  and one row.\n"},
    {"watch", Command::Watch, "--interval= --count= --csv --log= --simulate --config=",
     "sorvanectl watch [--interval 500ms] [--count N] [--csv] [--log DIR] [--simulate]\n"
     "                 [--config FILE]\n"
     "  A line (or CSV row) per tick until interrupted or N ticks; alarm events on stderr;\n"
     "  with --log also the daily CSV log in DIR.\n"},
    {"set", Command::Set, "--simulate --config=",
     "sorvanectl set cpu 1.340|1.365|1.390|1.415|1.440|1.465|1.490|1.515|1.540|default\n"
     "sorvanectl set memory default|+0.03|+0.06|+0.09\n"
     "sorvanectl set chipset default|+0.03|+0.06|+0.09        [--simulate]\n"
     "  One regulator setting.\n"},
    {"serve", Command::Serve, "--listen= --textfile= --log= --interval= --simulate --config=",
     "sorvanectl serve [--listen 127.0.0.1:9310] [--textfile DIR] [--log DIR] [--interval 500ms]\n"
     "                 [--simulate] [--config FILE]\n"
     "  Publishes the readings: Prometheus metrics at /metrics, the sensor tree at /data.json,\n"
     "  and with --textfile DIR the file DIR/sorvane.prom.\n"},
};

constexpr std::string_view kExitCodes =
    "Exit codes: 0 done, 2 usage error, 3 port access refused, "
    "4 bus held by another program, 5 regulator silent, 6 cannot serve.\n";

const Subcommand* FindSubcommand(std::string_view name) {
    const auto it = std::find_if(std::begin(kSubcommands), std::end(kSubcommands),
                                 [name](const Subcommand& s) { return s.name == name; });
    return it == std::end(kSubcommands) ? nullptr : &*it;
}

// Whether `option` is accepted, and whether it takes a value.
std::optional<bool> Accepts(const Subcommand& subcommand, std::string_view option) {
    std::string_view list = subcommand.options;
    while (!list.empty()) {
        const auto end = list.find(' ');
        std::string_view word = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        const bool takesValue = word.ends_with('=');
        if (takesValue) {
            word.remove_suffix(1);
        }
        if (word == option) {
            return takesValue;
        }
    }
    return std::nullopt;
}

template <typename T> std::optional<T> ParseNumber(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Stores one option's value; an error text when the value is not acceptable.
std::string Store(CtlOptions& options, std::string_view option, const std::string& value) {
    if (option == "--interval") {
        const auto interval = ParseInterval(value);
        if (!interval) {
            return "--interval: give 100ms .. 1h as e.g. 500ms or 2s, not '" + value + "'";
        }
        options.intervalMs = *interval;
    } else if (option == "--count") {
        const auto count = ParseNumber<long long>(value);
        if (!count || *count < 1) {
            return "--count: give a whole number of ticks of at least 1, not '" + value + "'";
        }
        options.count = count;
    } else if (option == "--log") {
        options.logDirectory = value;
    } else if (option == "--config") {
        options.configFile = value;
    } else if (option == "--listen") {
        options.listen = value;
    } else if (option == "--textfile") {
        options.textfileDirectory = value;
    }
    return {};
}

void SetFlag(CtlOptions& options, std::string_view option) {
    if (option == "--json") {
        options.format = CtlOptions::Format::Json;
    } else if (option == "--csv") {
        options.format = CtlOptions::Format::Csv;
    } else if (option == "--simulate") {
        options.simulate = true;
    }
}

ParsedCommandLine Help(std::string topic) {
    CtlOptions options;
    options.helpTopic = std::move(topic);
    return {options, {}};
}

ParsedCommandLine Fail(std::string error) {
    return {CtlOptions{}, std::move(error)};
}

ParsedCommandLine ParseSubcommand(const Subcommand& subcommand,
                                  const std::vector<std::string>& arguments) {
    CtlOptions options;
    options.command = subcommand.command;
    std::vector<std::string> positional;
    bool formatGiven = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            return Help(std::string(subcommand.name));
        }
        if (!argument.starts_with("--")) {
            positional.push_back(argument);
            continue;
        }
        const auto equals = argument.find('=');
        const std::string option = argument.substr(0, equals);
        const auto takesValue = Accepts(subcommand, option);
        if (!takesValue) {
            return Fail(std::string(subcommand.name) + ": unknown option " + option);
        }
        if (!*takesValue) {
            if (equals != std::string::npos) {
                return Fail(option + " takes no value");
            }
            const bool isFormat = option == "--json" || option == "--csv";
            if (isFormat && formatGiven) {
                return Fail("give at most one of --json and --csv");
            }
            formatGiven = formatGiven || isFormat;
            SetFlag(options, option);
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return Fail(option + " needs a value");
        }
        if (std::string error = Store(options, option, value); !error.empty()) {
            return Fail(std::move(error));
        }
    }
    const std::size_t wanted = subcommand.command == Command::Set ? 2 : 0;
    if (positional.size() != wanted) {
        return Fail(std::string(subcommand.name) + ": unexpected arguments");
    }
    if (wanted == 2) {
        options.rail = positional[0];
        options.value = positional[1];
    }
    return {options, {}};
}

} // namespace

std::optional<int> ParseInterval(const std::string& text) {
    std::string_view number = text;
    double scale = 1000;
    if (number.ends_with("ms")) {
        number.remove_suffix(2);
        scale = 1;
    } else if (number.ends_with('s')) {
        number.remove_suffix(1);
    }
    const auto value = ParseNumber<double>(number);
    if (!value || !(*value * scale >= kMinIntervalMs && *value * scale <= kMaxIntervalMs)) {
        return std::nullopt;
    }
    return static_cast<int>(*value * scale + 0.5);
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return Fail("a subcommand is missing");
    }
    const std::string& first = arguments[0];
    if (first == "--help" || first == "-h" || first == "help") {
        return Help(arguments.size() > 1 ? arguments[1] : "");
    }
    if (first == "--version") {
        CtlOptions options;
        options.command = Command::Version;
        return {options, {}};
    }
    const Subcommand* subcommand = FindSubcommand(first);
    if (subcommand == nullptr) {
        return Fail("unknown subcommand '" + first + "'");
    }
    return ParseSubcommand(*subcommand, arguments);
}

std::string UsageText(const std::string& topic) {
    if (const Subcommand* subcommand = FindSubcommand(topic)) {
        return std::string(subcommand->usage) + std::string(kExitCodes);
    }
    std::string text = "Usage:\n";
    for (const Subcommand& subcommand : kSubcommands) {
        text += subcommand.usage;
    }
    text += "sorvanectl --version | --help\n";
    text += kExitCodes;
    return text;
}
