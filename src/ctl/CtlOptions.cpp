/*
 * Turns sorvanectl's argument list into a CtlOptions, or into a usage error text, and builds the
 * usage text from the same tables. ParseCommandLine handles the global help and version words,
 * finds the subcommand in kSubcommands and passes the arguments to ParseSubcommand.
 * ParseSubcommand checks each option against that subcommand's space-separated list and the shared
 * kOptions table, then lets the option's apply function check and store the value. A subcommand's
 * entry carries both what it accepts and how its help reads, so a new option needs an entry in
 * kOptions and its name in the list of each subcommand that takes it. Set's usage lines are
 * generated from the voltage command tables, not written out.
 */
#include "ctl/CtlOptions.h"

#include "voltage/VoltageCommand.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

namespace {

using Command = CtlOptions::Command;
using Format = CtlOptions::Format;

// The interval bounds are inclusive and are checked after the unit is applied, so "0.1s" and
// "100ms" both pass.
constexpr int kMinIntervalMs = 100;
constexpr int kMaxIntervalMs = 3600 * 1000;

// Interval units, longest suffix first so that "ms" is not taken for "s".
struct IntervalUnit {
    std::string_view suffix;
    double milliseconds;
};
// A unit is chosen only by the text's ending: "5m" fails "ms" and "s", matches "m" and gives 5 ×
// 60000 = 300000 ms.
constexpr IntervalUnit kIntervalUnits[] = {
    {"ms", 1}, {"s", 1000}, {"m", 60 * 1000}, {"h", 3600 * 1000}};

// The whole text must be consumed: "12x" gives nothing, and so does text that from_chars refuses
// at the start, such as leading spaces or a '+'. A value out of the type's range also gives
// nothing.
template <typename T> std::optional<T> ParseNumber(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A bare number such as "2" gets the hint "2ms or 2s"; any other rejected text gets the general
// range message.
std::string IntervalError(const std::string& value) {
    if (ParseNumber<double>(value)) {
        return "--interval: give a unit: " + value + "ms or " + value + "s";
    }
    return "--interval: give 100ms .. 1h as e.g. 500ms, 2s, 5m or 1h, not '" + value + "'";
}

// One option: its name, whether it takes a value, and how it is stored (an error text when the
// value is not acceptable).
struct Option {
    std::string_view name;
    bool takesValue;
    // An empty returned string means the value was stored.
    std::string (*apply)(CtlOptions& options, const std::string& value);
};

// The format starts as Table and only this function changes it, so a second --json or --csv is
// rejected, even the same one repeated.
std::string SetFormat(CtlOptions& options, Format format) {
    if (options.format != Format::Table) {
        return "give at most one of --json and --csv";
    }
    options.format = format;
    return {};
}

// An option whose value is kept as given.
template <std::optional<std::string> CtlOptions::*member>
std::string Keep(CtlOptions& options, const std::string& value) {
    // A repeated option keeps its last value, and "--log=" stores an empty string rather than
    // nothing.
    options.*member = value;
    return {};
}

// The lambdas capture nothing, so they convert to the plain function pointer in Option and the
// table can be constexpr.
constexpr Option kOptions[] = {
    {"--json", false, [](CtlOptions& o, const std::string&) { return SetFormat(o, Format::Json); }},
    {"--csv", false, [](CtlOptions& o, const std::string&) { return SetFormat(o, Format::Csv); }},
    {"--simulate", false,
     [](CtlOptions& o, const std::string&) {
         o.simulate = true;
         return std::string();
     }},
    {"--config", true, Keep<&CtlOptions::configFile>},
    {"--interval", true,
     [](CtlOptions& o, const std::string& value) {
         const auto interval = ParseInterval(value);
         if (!interval) {
             return IntervalError(value);
         }
         o.intervalMs = *interval;
         return std::string();
     }},
    {"--count", true,
     [](CtlOptions& o, const std::string& value) {
         // "0" and negatives fail the lower bound, and "1.5" fails because the integer parse stops
         // at '.', leaving text unconsumed.
         const auto count = ParseNumber<long long>(value);
         if (!count || *count < 1) {
             return "--count: give a whole number of ticks of at least 1, not '" + value + "'";
         }
         o.count = count;
         return std::string();
     }},
    {"--log", true, Keep<&CtlOptions::logDirectory>},
    {"--listen", true, Keep<&CtlOptions::listen>},
    {"--textfile", true, Keep<&CtlOptions::textfileDirectory>},
};

struct Subcommand {
    std::string_view name;
    Command command;
    std::string_view options; // the names of accepted options, space-separated
    // Checked only after every argument is read; the subcommand itself checks which positional
    // forms it accepts.
    std::size_t maxPositional;
    std::string_view usage; // set's starts after the lines that list the voltage values
};

// The order here is the order of the general usage text.
constexpr Subcommand kSubcommands[] = {
    {"read", Command::Read, "--json --csv --simulate --config", 0,
     "sorvanectl read [--json | --csv] [--simulate] [--config FILE]\n"
     "  One reading of every sensor: a table, the JSON of `sensors -j`, or the CSV log's headers\n"
     "  and one row. Reads no setting of the settings file.\n"},
    {"watch", Command::Watch, "--interval --count --csv --log --simulate --config", 0,
     "sorvanectl watch [--interval 500ms] [--count N] [--csv] [--log DIR] [--simulate]\n"
     "                 [--config FILE]\n"
     "  A line (or CSV row) per tick until interrupted or N ticks; alarm events on stderr;\n"
     "  with --log also the daily CSV log in DIR.\n"
     "  Settings file: alarms.*, guard.*, log.* (--log DIR overrides log.enabled and\n"
     "  log.directory).\n"
     "  --interval takes 100ms .. 1h with its unit: 500ms, 2s, 1.5s, 5m, 1h.\n"},
    {"set", Command::Set, "--simulate --config", 2,
     "  One regulator setting; without a value, the accepted values. Reads no setting of the\n"
     "  settings file.\n"},
    {"journal", Command::Journal, "--config", 0,
     "sorvanectl journal [--config FILE]\n"
     "  The voltage journal beside the settings file: every regulator setting with its time,\n"
     "  source, rail, value, the rail read back before and after, and its outcome.\n"},
    {"profile", Command::Profile, "--simulate --config", 2,
     "sorvanectl profile list | apply NAME [--simulate] [--config FILE]\n"
     "  The settings file's voltage profiles; apply sets the CPU, memory and chipset rails as\n"
     "  the voltage menu does, one journaled setting each.\n"},
    {"serve", Command::Serve, "--listen --textfile --log --interval --simulate --config", 0,
     "sorvanectl serve [--listen 127.0.0.1:9310] [--textfile DIR] [--log DIR] [--interval 500ms]\n"
     "                 [--simulate] [--config FILE]\n"
     "  Publishes the readings: Prometheus metrics at /metrics, the sensor tree at /data.json,\n"
     "  and with --textfile DIR the file DIR/sorvane.prom.\n"
     "  Settings file: alarms.*, guard.*, log.*, export.listen, export.textfile (--log,\n"
     "  --listen and --textfile override them).\n"
     "  --interval takes 100ms .. 1h with its unit: 500ms, 2s, 1.5s, 5m, 1h.\n"},
    {"notify", Command::Notify, "--config", 2,
     "sorvanectl notify test [TARGET] [--config FILE]\n"
     "  Sends a test notification to every notify target of the settings file, or to TARGET,\n"
     "  and says what each answered.\n"},
#ifdef _WIN32
    {"service", Command::Service, "--simulate --config --listen", 1,
     "sorvanectl service install [--simulate] [--config FILE] [--listen HOST:PORT]\n"
     "                                                           (as administrator)\n"
     "sorvanectl service uninstall | start | stop | status\n"
     "sorvanectl service run [--simulate] [--config FILE] [--listen HOST:PORT]\n"
     "  The Windows service \"Sorvane\": one monitoring session as serve runs it, configured by\n"
     "  FILE or %ProgramData%\\Sorvane\\settings.json; its events go to the Application log.\n"
     "  --listen serves on HOST:PORT in place of the file's export.listen.\n"
     "  `run` is what the service control manager starts.\n"},
#endif
    {"logon", Command::Logon, "", 1,
     "sorvanectl logon enable | disable | status    (Windows, as administrator)\n"
     "  The current user's Task Scheduler task that starts the window program in the tray\n"
     "  (sorvane.exe --tray, beside sorvanectl) 30 s after the user logs on.\n"},
};

// Appended after the usage of one subcommand or after the usage of all of them.
constexpr std::string_view kExitCodes =
    "Exit codes: 0 done, 2 usage error, 3 port access refused, "
    "4 bus held by another program, 5 regulator silent, 6 cannot serve, "
    "7 no hardware monitor answers"
#ifdef _WIN32
    ", 11 a notify target did not take the test"
    ", 8 administrator rights needed, 9 service already installed or not installed, "
    "10 service control failed, 11 logon task failed"
#endif
    ".\n";

// A rail's values from low to high, as set's usage lists them: the default of a rail set by
// offsets is its lowest setting; an absolute rail's default (the board's own) follows its values.
std::string UsageValues(VoltageCommand::Rail rail) {
    std::vector<std::string_view> values;
    bool hasDefault = false;
    bool offsets = false;
    // Only commands of the asked rail count. The default value is held apart so that it can be
    // placed at the start or the end of the list.
    for (const VoltageCommand& command : g_voltageCommands) {
        if (command.rail() != rail) {
            continue;
        }
        if (command.value == kDefaultVoltageValue) {
            hasDefault = true;
        } else {
            values.push_back(command.value);
            // Whether the rail works by offsets is taken from the last non-default value seen, by
            // its leading '+'.
            offsets = command.value.starts_with('+');
        }
    }
    if (hasDefault) {
        // With offset values "+0.05" and "+0.10" the default goes first, before "+0.05". With
        // absolute values such as "1.30" and "1.35" it goes last.
        values.insert(offsets ? values.begin() : values.end(), kDefaultVoltageValue);
    }
    std::string text;
    for (const std::string_view value : values) {
        // A '|' goes between values, never before the first one.
        text += text.empty() ? "" : "|";
        text += value;
    }
    return text;
}

// "sorvanectl set cpu 1.340|...": a line per rail, the last one with set's option.
std::string SetUsageLines() {
    std::string lines;
    for (const VoltageRail& rail : g_voltageRails) {
        lines += "\nsorvanectl set " + std::string(rail.name) + " " + UsageValues(rail.rail);
    }
    // substr(1) drops the newline in front of the first rail's line, and the option text lands on
    // the last rail's line.
    return lines.substr(1) + "        [--simulate]\n";
}

std::string UsageOf(const Subcommand& subcommand) {
    // Only set's usage gets generated lines in front of its stored text.
    const std::string lines = subcommand.command == Command::Set ? SetUsageLines() : "";
    return lines + std::string(subcommand.usage);
}

const Subcommand* FindSubcommand(std::string_view name) {
    const auto it = std::find_if(std::begin(kSubcommands), std::end(kSubcommands),
                                 [name](const Subcommand& s) { return s.name == name; });
    return it == std::end(kSubcommands) ? nullptr : &*it;
}

// The option `name`, when `subcommand` accepts it.
const Option* FindOption(const Subcommand& subcommand, std::string_view name) {
    std::string_view list = subcommand.options;
    bool listed = false;
    // Splits the list at spaces and compares whole names, stopping at the first match. For "--json
    // --csv" and the name "--csv", "--json" is compared first, then "--csv" matches.
    while (!list.empty() && !listed) {
        const auto end = list.find(' ');
        listed = list.substr(0, end) == name;
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    const auto it = std::find_if(std::begin(kOptions), std::end(kOptions),
                                 [name](const Option& o) { return o.name == name; });
    // The name must both be in the subcommand's list and be known in kOptions. Logon's list is
    // empty, so every option given to logon is unknown.
    return listed && it != std::end(kOptions) ? &*it : nullptr;
}

// The command keeps its default, Help, so the caller prints the usage of `topic`.
ParsedCommandLine Help(std::string topic) {
    CtlOptions options;
    options.helpTopic = std::move(topic);
    return {options, {}};
}

// The returned options are the defaults; a non-empty error is what marks the failure.
ParsedCommandLine Fail(std::string error) {
    return {CtlOptions{}, std::move(error)};
}

ParsedCommandLine ParseSubcommand(const Subcommand& subcommand,
                                  const std::vector<std::string>& arguments) {
    CtlOptions options;
    options.command = subcommand.command;
    // Starts at 1 because arguments[0] is the subcommand's name.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Help wins over any error in later arguments, but not over an error in an earlier one,
        // which has already returned.
        if (argument == "--help" || argument == "-h") {
            return Help(std::string(subcommand.name));
        }
        // Anything not starting with "--" is positional, including "-x" and negative numbers.
        if (!argument.starts_with("--")) {
            options.positional.push_back(argument);
            continue;
        }
        // "--interval=2s" splits at the first '=' into the name "--interval" and the value "2s".
        // Without '=', the name is the whole argument.
        const auto equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const Option* option = FindOption(subcommand, name);
        if (option == nullptr) {
            return Fail(std::string(subcommand.name) + ": unknown option " + name);
        }
        std::string value;
        if (!option->takesValue) {
            if (equals != std::string::npos) {
                return Fail(name + " takes no value");
            }
        } else if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it is: "--config --json" takes "--json" as the
            // file name.
            value = arguments[++i];
        } else {
            return Fail(name + " needs a value");
        }
        if (std::string error = option->apply(options, value); !error.empty()) {
            return Fail(std::move(error));
        }
    }
    // The count of positionals is checked only once every option has been accepted.
    if (options.positional.size() > subcommand.maxPositional) {
        return Fail(std::string(subcommand.name) + ": unexpected arguments");
    }
    return {options, {}};
}

} // namespace

std::optional<int> ParseInterval(const std::string& text) {
    for (const IntervalUnit& unit : kIntervalUnits) {
        if (!text.ends_with(unit.suffix)) {
            continue;
        }
        // The number is the text with the matched suffix removed: "1.5s" gives "1.5", multiplied
        // by 1000 to 1500 ms.
        const std::string_view number(text.data(), text.size() - unit.suffix.size());
        const auto value = ParseNumber<double>(number);
        // A malformed number ends the search; no shorter unit is tried after a suffix matched.
        if (!value) {
            return std::nullopt;
        }
        const double milliseconds = *value * unit.milliseconds;
        // The negated form also rejects NaN, which from_chars can produce. Example: "50ms" gives
        // 50, below 100, so nothing; "0.5s" gives 500, which is accepted.
        if (!(milliseconds >= kMinIntervalMs && milliseconds <= kMaxIntervalMs)) {
            return std::nullopt;
        }
        // Rounds half up: "1.0006s" is 1000.6 ms and becomes 1001.
        return static_cast<int>(milliseconds + 0.5);
    }
    // Text with no unit, such as "500", matches no suffix and gives nothing.
    return std::nullopt;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return Fail("a subcommand is missing");
    }
    const std::string& first = arguments[0];
    // "help watch" asks for watch's usage; a topic given with no subcommand name gives the general
    // usage.
    if (first == "--help" || first == "-h" || first == "help") {
        return Help(arguments.size() > 1 ? arguments[1] : "");
    }
    if (first == "--version" || first == "-V") {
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
    // A topic that names no subcommand falls through to the general usage text.
    if (const Subcommand* subcommand = FindSubcommand(topic)) {
        return UsageOf(*subcommand) + std::string(kExitCodes);
    }
    std::string text = "Usage:\n";
    for (const Subcommand& subcommand : kSubcommands) {
        text += UsageOf(subcommand);
    }
    text += "sorvanectl --version | -V | --help\n";
    text += kExitCodes;
    return text;
}
