/*
 * Runs the command-line tool end to end, in-process through RunSorvanectl and mostly on the
 * simulated board. It checks the output formats, the values set accepts and what it reports
 * reading back, the exit codes with their single stderr line, and the handling of the settings
 * file and of log and export destinations. Ctl wraps every run: it sets SORVANE_SIMULATE_FAULT for
 * that call only, captures stdout and stderr in temporary files, and returns them with the exit
 * code. Lines and Fields split the captured text for the checks. Tests that touch files work in a
 * temporary folder of their own and pass their own settings file where the user's could change the
 * result.
 */
#include "ctl/Sorvanectl.h"
#include "ctl/CtlOptions.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct CtlRun {
    int exit;
    std::string out;
    std::string err;
};

std::string Drain(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, n);
    }
    std::fclose(file);
    return text;
}

// faultVariable lives until Ctl returns, so the fault setting holds for the whole run and is
// restored afterwards.
CtlRun Ctl(std::vector<std::string> arguments, const char* fault = "") {
    const ScopedEnvironmentVariable faultVariable("SORVANE_SIMULATE_FAULT", fault);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int exit = RunSorvanectl(arguments, out, err);
    return {exit, Drain(out), Drain(err)};
}

// Splits on newlines and strips one trailing CR per line, so CRLF output compares the same. A
// final newline adds no empty last line, because getline stops at the end of the stream.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// Splits at every comma with no quoting rules. For example, ",a" gives "" and "a", and an empty
// row gives a single empty field.
std::vector<std::string> Fields(const std::string& row) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t comma; (comma = row.find(',', start)) != std::string::npos;
         start = comma + 1) {
        fields.push_back(row.substr(start, comma - start));
    }
    fields.push_back(row.substr(start));
    return fields;
}

TEST(Sorvanectl, ReadPrintsEverySensorAndSaysItIsSimulated) {
    // Stdout must have eight lines in fixed label order, and stderr must note that the board is
    // simulated. Vcore must be in volts, starting with 1 and with two decimals, and the CPU fan a
    // whole number of RPM.
    const CtlRun run = Ctl({"read", "--simulate"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.err.find("simulated"), std::string::npos);
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 8u) << run.out;
    const char* labels[] = {
        "CPU Temp:", "SYS Temp:", "Vcore:", "Vmem:", "+12V:", "Vchipset:", "CPU Fan:", "SYS Fan:"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind(labels[i], 0), 0u) << lines[i];
    }
    EXPECT_TRUE(std::regex_search(lines[2], std::regex(R"(\b1\.\d\d V$)"))) << lines[2];
    EXPECT_TRUE(std::regex_search(lines[6], std::regex(R"(\b\d+ RPM$)"))) << lines[6];
}

// The layout of `sensors -j`: chip, adapter, one object per feature, three decimals.
TEST(Sorvanectl, ReadJsonHasTheSensorsLayout) {
    // The output must be one top-level chip whose features each hold a numeric input. The raw text
    // is then scanned for every number after a colon, and each must have exactly three decimals,
    // so a value printed as 47 would fail.
    const CtlRun run = Ctl({"read", "--json", "--simulate"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const auto document = nlohmann::json::parse(run.out);
    ASSERT_EQ(document.size(), 1u);
    const auto& chip = document.at("sorvane-isa-0295");
    EXPECT_EQ(chip.at("Adapter"), "ISA adapter");
    const std::pair<const char*, const char*> features[] = {
        {"CPU Temp", "temp1_input"}, {"SYS Temp", "temp2_input"}, {"Vcore", "in0_input"},
        {"Vmem", "in1_input"},       {"+12V", "in2_input"},       {"Vchipset", "in3_input"},
        {"CPU Fan", "fan1_input"},   {"SYS Fan", "fan2_input"},
    };
    for (const auto& [feature, input] : features) {
        ASSERT_TRUE(chip.contains(feature)) << feature;
        EXPECT_TRUE(chip.at(feature).at(input).is_number()) << feature;
    }
    EXPECT_EQ(chip.at("CPU Fan").at("fan1_alarm").get<double>(), 0.0);
    EXPECT_GT(chip.at("Vcore").at("in0_input").get<double>(), 1.0);
    const std::regex number(R"(: (-?\d+(\.\d+)?))");
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), number);
         it != std::sregex_iterator(); ++it) {
        EXPECT_TRUE(std::regex_match((*it)[1].str(), std::regex(R"(-?\d+\.\d{3})"))) << (*it)[1];
    }
}

// A board whose chip reads 0xFF everywhere has no readings: read says so in one line, with its
// own exit code, in every format.
TEST(Sorvanectl, ReadWithoutAChipSaysSoWithItsExitCode) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"read", "--simulate"},
          {"read", "--simulate", "--json"},
          {"read", "--simulate", "--csv"}}) {
        // The chip-absent fault goes in through the environment. All three formats must exit 7
        // with an empty stdout.
        const CtlRun run = Ctl(arguments, "chip-absent");
        EXPECT_EQ(run.exit, 7) << arguments.back();
        EXPECT_EQ(run.out, "") << arguments.back();
        EXPECT_NE(run.err.find("no hardware monitor answers"), std::string::npos) << run.err;
    }
}

TEST(Sorvanectl, ReadCsvPrintsTheLogsHeadersAndOneRow) {
    // Three lines, each of nine fields: time plus eight sensors. The first is sensor ids with an
    // empty first field, the second a header starting with Time, the third one data row. The data
    // row's time is a date and time with milliseconds and no zone suffix.
    const CtlRun run = Ctl({"read", "--csv", "--simulate"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    const auto ids = Fields(lines[0]);
    ASSERT_EQ(ids.size(), 9u);
    EXPECT_EQ(ids[0], "");
    EXPECT_EQ(ids[1], "/lpc/sorvane/temperature/0");
    EXPECT_EQ(Fields(lines[1])[0], "Time");
    const auto row = Fields(lines[2]);
    ASSERT_EQ(row.size(), 9u);
    EXPECT_TRUE(std::regex_match(row[0], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})")))
        << row[0];
}

TEST(Sorvanectl, SetReportsTheChipsetsNewNominalValue) {
    // +0.03 is the chipset's step code 1, whose 1.267 V prints with two decimals as 1.27 V.
    const CtlRun run = Ctl({"set", "chipset", "+0.03", "--simulate"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find("chipset reads back 1.27 V"), std::string::npos) << run.out;
}

// A value is taken when it equals a listed one as a number; the rail's voltage is shown before
// and after. The hardware monitor reads in 16 mV steps: VID code 9 is (63 - 9) x 25 mV = 1.350 V,
// memory step +0.06 adds 60 mV to 2.60 V; the chipset's nominal value is read back (step code 1
// is 1.267 V, code 3, the default, 1.237 V).
TEST(Sorvanectl, SetTakesNumericallyEqualValuesAndShowsBeforeAndAfter) {
    // Each case gives the arguments, the label that the "set to" line must show, and the expected
    // before and after volts. The 0.016 tolerance is one 16 mV step of the monitor. For example,
    // "1.34" and "1.3400" both equal 1.340 as numbers and print as 1.340, and "0.06" without a
    // sign is taken as the +0.06 step.
    const struct {
        std::vector<std::string> arguments;
        const char* label;
        double before, after;
    } cases[] = {
        {{"set", "cpu", "1.34"}, "1.340", 1.450, 1.350},
        {{"set", "cpu", "1.3400"}, "1.340", 1.450, 1.350},
        {{"set", "cpu", "default"}, "default", 1.450, 1.450},
        {{"set", "memory", "0.06"}, "+0.06", 2.600, 2.660},
        {{"set", "chipset", "+0.030"}, "+0.03", 1.237, 1.267},
    };
    // Captures the rail, the verb and the two-decimal volts. The three output lines are the before
    // line, the "set to" line and the after line; only the chipset's after line says "reads back".
    const std::regex reading(R"((\w+) (was|now reads|reads back) (\d+\.\d\d) V)");
    // The case is copied so that --simulate can be appended without changing the table.
    for (auto c : cases) {
        const std::string rail = c.arguments[1];
        SCOPED_TRACE(rail + " " + c.arguments[2]);
        c.arguments.push_back("--simulate");
        const CtlRun run = Ctl(c.arguments);
        ASSERT_EQ(run.exit, 0) << run.err;
        const auto lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 3u) << run.out;
        std::smatch before, after;
        ASSERT_TRUE(std::regex_match(lines[0], before, reading)) << lines[0];
        EXPECT_EQ(before[1].str() + " " + before[2].str(), rail + " was");
        EXPECT_NEAR(std::stod(before[3]), c.before, 0.016);
        EXPECT_EQ(lines[1], rail + " set to " + c.label);
        ASSERT_TRUE(std::regex_match(lines[2], after, reading)) << lines[2];
        EXPECT_EQ(after[2], rail == "chipset" ? "reads back" : "now reads");
        EXPECT_NEAR(std::stod(after[3]), c.after, 0.016);
    }
    // 1.341 equals no menu value and -0.03 is no memory step, so both are usage errors and exit 2.
    EXPECT_EQ(Ctl({"set", "cpu", "1.341", "--simulate"}).exit, 2);
    EXPECT_EQ(Ctl({"set", "memory", "-0.03", "--simulate"}).exit, 2);
}

// Without a value, set lists what each rail accepts (the voltage menu's items).
TEST(Sorvanectl, SetWithoutAValueListsTheAcceptedValues) {
    // Here the CPU list puts default first, while set's usage puts it last. Listing needs no
    // board: only the chipset case passes --simulate, and stderr must stay empty in all four
    // cases.
    const std::string cpu = "cpu default|1.340|1.365|1.390|1.415|1.440|1.465|1.490|1.515|1.540\n";
    const std::string memory = "memory default|+0.03|+0.06|+0.09\n";
    const std::string chipset = "chipset default|+0.03|+0.06|+0.09\n";
    const struct {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"set"}, cpu + memory + chipset},
        {{"set", "cpu"}, cpu},
        {{"set", "memory"}, memory},
        {{"set", "chipset", "--simulate"}, chipset},
    };
    for (const auto& c : cases) {
        const CtlRun run = Ctl(c.arguments);
        EXPECT_EQ(run.exit, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

// Every failure has its exit code and one line on stderr.
TEST(Sorvanectl, ExitCodesSayWhatHappened) {
    // Exit codes here: 2 for usage and argument mistakes, including an unknown fault name such as
    // chip-gone; 3 when port access is refused; 4 when the bus is held; 5 when a device does not
    // answer. Every run must write nothing to stdout.
    const struct {
        std::vector<std::string> arguments;
        const char* fault;
        int exit;
        const char* says;
    } cases[] = {
        {{"read", "--simulate"}, "port-access-refused", 3, "port access refused"},
        {{"set", "cpu", "default", "--simulate"}, "port-access-refused", 3, "port access"},
        {{"read", "--simulate"}, "bus-held", 4, "held by another program"},
        {{"set", "memory", "+0.03", "--simulate"}, "bus-held", 4, "held by another program"},
        {{"set", "cpu", "1.540", "--simulate"}, "no-device", 5, "did not answer"},
        {{"set", "chipset", "default", "--simulate"}, "controller-busy", 5, "did not answer"},
        {{"set", "cpu", "1.35", "--simulate"}, "", 2, "1.340|1.365|1.390"},
        {{"set", "memory", "+0.12"}, "", 2, "default|+0.03|+0.06|+0.09"},
        {{"set", "gpu", "default"}, "", 2, "cpu, memory or chipset"},
        {{"set", "cpu", "1.340", "now"}, "", 2, "unexpected arguments"},
        {{"read", "now"}, "", 2, "unexpected arguments"},
        {{"serve", "--listen", "nohost", "9310"}, "", 2, "unexpected arguments"},
        {{"read", "--json=x"}, "", 2, "--json takes no value"},
        {{"read", "--simulate=yes"}, "", 2, "--simulate takes no value"},
        {{"read", "--interval", "2s"}, "", 2, "unknown option --interval"},
        {{"watch", "--json"}, "", 2, "unknown option --json"},
        {{"read", "--csv", "--json"}, "", 2, "at most one"},
        {{"watch", "--interval", "500"}, "", 2, "give a unit: 500ms or 500s"},
        {{"watch", "--interval=2h"}, "", 2, "100ms .. 1h"},
        {{"serve", "--interval", "fast"}, "", 2, "100ms .. 1h"},
        {{"watch", "--count", "1.5"}, "", 2, "--count"},
        {{"read", "--simulate"}, "chip-gone", 2, "port-access-refused, no-device"},
        {{"serve", "--listen", "127.0.0.1:99999"}, "", 2, "port 99999 is outside 0..65535"},
        {{"serve", "--listen", "127.0.0.1"}, "", 2, "expected host:port"},
        {{"frobnicate"}, "", 2, "unknown subcommand"},
        {{}, "", 2, "subcommand is missing"},
        {{"read", "--json", "--csv"}, "", 2, "at most one"},
        {{"read", "--verbose"}, "", 2, "unknown option --verbose"},
        {{"watch", "--interval", "5ms"}, "", 2, "--interval"},
        {{"watch", "--count", "0"}, "", 2, "--count"},
        {{"watch", "--count"}, "", 2, "needs a value"},
    };
    for (const auto& c : cases) {
        const CtlRun run = Ctl(c.arguments, c.fault);
        const std::string what = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(run.exit, c.exit) << what << " " << c.fault << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << what << ": " << run.err;
        const auto lines = Lines(run.err);
        // Counts the stderr lines other than the simulated-board notice; exactly one must remain.
        const auto told = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line != "sorvanectl: running on the simulated board";
        });
        EXPECT_EQ(told, 1) << what << ": " << run.err;
        EXPECT_EQ(run.out, "") << what;
    }
}

TEST(Sorvanectl, HelpAndVersionGoToStandardOutput) {
    // General help, set's help, --version and -V must all exit 0, write only to stdout and name
    // the tool. Set's help must also carry memory's value list.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"set", "--help"}, {"--version"}, {"-V"}}) {
        const CtlRun run = Ctl(arguments);
        EXPECT_EQ(run.exit, 0);
        EXPECT_NE(run.out.find("sorvanectl"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
    EXPECT_NE(Ctl({"set", "--help"}).out.find("memory default|+0.03|+0.06|+0.09"),
              std::string::npos);
}

// set's usage names every rail with its values from low to high, the CPU's own default last.
TEST(Sorvanectl, SetUsageListsEachRailsValues) {
    // The usage must start with these lines exactly, including the padding before [--simulate] on
    // the chipset line.
    EXPECT_TRUE(UsageText("set").starts_with(
        "sorvanectl set cpu 1.340|1.365|1.390|1.415|1.440|1.465|1.490|1.515|1.540|default\n"
        "sorvanectl set memory default|+0.03|+0.06|+0.09\n"
        "sorvanectl set chipset default|+0.03|+0.06|+0.09        [--simulate]\n"
        "  One regulator setting;"))
        << UsageText("set");
}

// Each subcommand that takes --config reads the file and tells what is wrong in it.
TEST(Sorvanectl, EverySubcommandChecksItsConfigFile) {
    // The file is valid JSON, but hold_seconds is out of range. Each subcommand still exits 0 and
    // reports the problem on stderr as the path followed by ":1:" (the whole document is on one
    // line) and the key.
    const TempFolder folder;
    const std::string config = Utf8(folder.Path() / "settings.json");
    WriteWholeFile(PathOf(config), R"({ "guard": { "hold_seconds": 1e300 } })");
    for (const std::vector<std::string>& arguments : {
             std::vector<std::string>{"read", "--simulate"},
             {"watch", "--simulate", "--count", "1"},
             {"set", "chipset", "default", "--simulate"},
         }) {
        std::vector<std::string> withConfig = arguments;
        withConfig.insert(withConfig.end(), {"--config", config});
        const CtlRun run = Ctl(withConfig);
        EXPECT_EQ(run.exit, 0) << arguments[0] << ": " << run.err;
        EXPECT_NE(run.err.find(config + ":1:"), std::string::npos)
            << arguments[0] << ": " << run.err;
        EXPECT_NE(run.err.find("guard.hold_seconds"), std::string::npos) << arguments[0];
    }
}

TEST(Sorvanectl, WatchCountsTicksAndLogsThem) {
    // Two ticks of CSV give four stdout lines: the two header lines and one row per tick. The log
    // folder must hold exactly one file.
    const TempFolder temp;
    const auto folder = temp.Path() / "log";
    // Settings of their own: the defaults, whatever the user's file holds.
    const std::string config = Utf8(temp.Path() / "settings.json");
    WriteWholeFile(PathOf(config), "{}");
    const CtlRun run = Ctl({"watch", "--simulate", "--count", "2", "--interval", "100ms", "--csv",
                            "--log", folder.string(), "--config", config});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(Lines(run.out).size(), 4u) << run.out;
    std::vector<std::filesystem::path> logs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        logs.push_back(entry.path());
    }
    ASSERT_EQ(logs.size(), 1u);
    std::string text;
    {
        std::ifstream log(logs[0], std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(log), {});
    }
    // The log interval is the settings' (1 s by default): the first tick is logged.
    const auto lines = Lines(text);
    // The log needs at least its two header lines and the first tick's row, which must have nine
    // fields.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Fields(lines[2]).size(), 9u);
}

// A folder of its own for a test, removed afterwards, with files written into it.
struct CtlFolder {
    // Writes `text` into the folder's file `name`; its path.
    std::string File(const std::string& name, const std::string& text) const {
        // Returns the written file's UTF-8 path, built by Sub.
        WriteWholeFile(temp.Path() / name, text);
        return Sub(name);
    }
    std::string Sub(const std::string& name) const { return Utf8(temp.Path() / name); }

    TempFolder temp;
};

// --config must name a file that exists; a file that is not JSON leaves the defaults in force
// and says so; keys it does not know are named with the key meant.
TEST(Sorvanectl, ConfigFileMistakesAreTold) {
    const CtlFolder folder;
    const std::string missing = folder.Sub("missing.json");
    // Each would stop soon on its own should the file be taken for missing defaults.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"read"},
                                                      {"watch", "--count", "1"},
                                                      {"serve", "--listen", "x"},
                                                      {"set", "cpu"}}) {
        std::vector<std::string> line = arguments;
        line.insert(line.end(), {"--simulate", "--config", missing});
        const CtlRun run = Ctl(line);
        EXPECT_EQ(run.exit, 2) << arguments[0];
        EXPECT_EQ(run.err, "sorvanectl: --config " + missing + ": no such file\n") << arguments[0];
    }
    // The JSON is cut off, yet the run exits 0, keeps the defaults and says so.
    const std::string notJson = folder.File("bad.json", "{ \"alarms\": ");
    CtlRun run =
        Ctl({"watch", "--simulate", "--count", "1", "--interval", "100ms", "--config", notJson});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.err.find(notJson + ": not used; the defaults are in force"), std::string::npos)
        << run.err;

    const std::string typo = folder.File("typo.json", "{\n  \"alarms\": { \"cpu_tmp\": { "
                                                      "\"high\": 60 } }\n}\n");
    run = Ctl({"watch", "--simulate", "--count", "1", "--interval", "100ms", "--config", typo});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.err.find("sorvanectl: warning: " + typo +
                           ":2:15: alarms.cpu_tmp: unknown key, kept but not used; did you mean "
                           "alarms.cpu_temp?\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("defaults are in force"), std::string::npos) << run.err;
}

// Without --log, watch logs as the settings file's log section says; --log overrides it.
TEST(Sorvanectl, WatchLogsWhereTheFileSaysUnlessTheFlagSaysOtherwise) {
    const CtlFolder folder;
    // The file's log section points at from-file. The first run passes no --log and must write
    // there; the second passes --log and must write into from-flag.
    const nlohmann::json log = {
        {"log", {{"enabled", true}, {"directory", folder.Sub("from-file")}}}};
    const std::string config = folder.File("log.json", log.dump());
    // A folder counts as logged when it exists and holds at least one entry.
    const auto logged = [](const std::string& where) {
        return std::filesystem::is_directory(where) &&
               !std::filesystem::is_empty(std::filesystem::path(where));
    };
    CtlRun run =
        Ctl({"watch", "--simulate", "--count", "1", "--interval", "100ms", "--config", config});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_TRUE(logged(folder.Sub("from-file")));

    run = Ctl({"watch", "--simulate", "--count", "1", "--interval", "100ms", "--config", config,
               "--log", folder.Sub("from-flag")});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_TRUE(logged(folder.Sub("from-flag")));
}

// A log folder, textfile folder or listen address that cannot be used stops watch or serve at
// the start with its exit code, whether it came from a flag or from the settings file (which
// serve reads for export.listen, export.textfile and log.*).
TEST(Sorvanectl, UnusableFoldersAndAddressesStopTheStart) {
    const CtlFolder folder;
    // A plain file, so paths below it, such as `below` and `stop`, can never be created as
    // folders.
    const std::string file = folder.File("plain-file", "x");
    const std::string below = (std::filesystem::path(file) / "sub").string();
    // Serve stops at this textfile folder, should the case's own mistake go unseen.
    const std::string stop = (std::filesystem::path(file) / "stop").string();
    // Writes the settings into a file named by the length of their dumped JSON and returns that
    // file's path.
    const auto config = [&](const nlohmann::json& settings) {
        return folder.File("settings-" + std::to_string(settings.dump().size()) + ".json",
                           settings.dump());
    };
    const nlohmann::json logInFile = {{"log", {{"enabled", true}, {"directory", file}}}};
    // An address of the documentation network: no computer of this one's.
    const nlohmann::json foreignListen = {{"export", {{"listen", "192.0.2.1:9310"}}}};
    const nlohmann::json badTextfile = {
        {"export", {{"listen", "127.0.0.1:0"}, {"textfile", below}}}};
    // Every case must exit 6 with nothing on stdout. Its message names the log folder, the listen
    // address or the textfile folder that cannot be used.
    const struct {
        std::vector<std::string> arguments;
        int exit;
        std::string says;
    } cases[] = {
        {{"watch", "--count", "1", "--log", file}, 6, "cannot write the CSV log in " + file},
        {{"serve", "--listen", "127.0.0.1:0", "--textfile", stop, "--log", file},
         6,
         "cannot write the CSV log in " + file},
        {{"watch", "--count", "1", "--config", config(logInFile)},
         6,
         "cannot write the CSV log in " + file},
        {{"serve", "--listen", "127.0.0.1:0", "--textfile", stop, "--config", config(logInFile)},
         6,
         "cannot write the CSV log in " + file},
        {{"serve", "--config", config(foreignListen)}, 6, "192.0.2.1:9310"},
        {{"serve", "--config", config(badTextfile)}, 6, below},
    };
    // Copied so that --simulate can be appended without changing the table.
    for (auto c : cases) {
        c.arguments.push_back("--simulate");
        const CtlRun run = Ctl(c.arguments);
        EXPECT_EQ(run.exit, c.exit) << c.says << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
