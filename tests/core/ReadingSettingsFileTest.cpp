// The settings of the readings in the settings file: each sensor's "sensors.<key>" section and
// each alarm's "alarms.<section>.hold_seconds".
#include "settings/SettingsFile.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

// "进风口" in UTF-8.
constexpr const char* kIntakeUtf8 = "\xE8\xBF\x9B\xE9\xA3\x8E\xE5\x8F\xA3";

// Positions in Settings::sensors of the sections used here: cpu_temp is 0, system_temp 1, v12 4
// and system_fan 7, as the expected values below pair them.
constexpr int kCpuTemp = 0;
constexpr int kSystemTemp = 1;
constexpr int kV12 = 4;
constexpr int kSystemFan = 7;

// Each test gets a new temporary folder; path names a settings file in it that the test writes or
// saves.
struct ReadingSettingsFile : ::testing::Test {
    TempFolder folder;
    std::filesystem::path path = folder.Path() / "settings.json";
};

TEST_F(ReadingSettingsFile, GoodValuesAreRead) {
    WriteWholeFile(path, std::string(R"({
  "alarms": { "fans": { "min_rpm": 600, "hold_seconds": 2.5 }, "v12": { "hold_seconds": 3600 } },
  "sensors": {
    "cpu_temp": { "label": ")") +
                             kIntakeUtf8 + R"(", "offset": -2.5, "scale": 1.02,
                  "spike_check": false, "ignore": true },
    "v12": { "offset": -2 },
    "system_fan": { "scale": 0.1, "offset": 5000 }
  }
})");
    SettingsFile file(Utf8(path));
    EXPECT_TRUE(file.Load().empty());
    Settings expected;
    expected.alarms.hold.fans = 2.5;
    expected.alarms.hold.v12 = 3600;
    // The fields go label, offset, scale, spike check, ignore, matching the keys of the cpu_temp
    // section above.
    expected.sensors[kCpuTemp] = {kIntakeUtf8, -2.5, 1.02, false, true};
    expected.sensors[kV12].offset = -2;
    expected.sensors[kSystemFan].scale = 0.1;
    expected.sensors[kSystemFan].offset = 5000;
    EXPECT_EQ(file.Values(), expected);
}

struct BadValue {
    // Three dotted parts: top-level section, subsection, field.
    std::string key; // dotted
    std::string value;
    SettingsErrorKind kind;
};

// Offsets: ±50 °C, ±2 V, ±5000 RPM; scales 0.1 to 10; holds 0 to 3600 s; a label of at most 32
// characters without control characters.
TEST_F(ReadingSettingsFile, ABadValueIsNamedByItsKeyAndTheDefaultStands) {
    // One character past the 32 allowed.
    const std::string longLabel(33, 'x');
    // Types are not converted: a string for a number, a number for a boolean and a boolean for a
    // hold are all WrongType. A tab in a label is ImpossibleValue, and so is a label that is too
    // long.
    const BadValue cases[] = {
        {"sensors.cpu_temp.offset", "50.5", SettingsErrorKind::OutOfRange},
        {"sensors.cpu_volts.offset", "-2.01", SettingsErrorKind::OutOfRange},
        {"sensors.cpu_fan.offset", "5001", SettingsErrorKind::OutOfRange},
        {"sensors.system_temp.offset", "\"3\"", SettingsErrorKind::WrongType},
        {"sensors.memory_volts.scale", "0", SettingsErrorKind::OutOfRange},
        {"sensors.v12.scale", "10.5", SettingsErrorKind::OutOfRange},
        {"sensors.chipset_volts.spike_check", "0", SettingsErrorKind::WrongType},
        {"sensors.system_fan.ignore", "\"yes\"", SettingsErrorKind::WrongType},
        {"sensors.cpu_temp.label", "7", SettingsErrorKind::WrongType},
        {"sensors.cpu_temp.label", "\"" + longLabel + "\"", SettingsErrorKind::ImpossibleValue},
        {"sensors.cpu_temp.label", "\"in\\ttake\"", SettingsErrorKind::ImpossibleValue},
        {"alarms.cpu_temp.hold_seconds", "-1", SettingsErrorKind::OutOfRange},
        {"alarms.memory_volts.hold_seconds", "3601", SettingsErrorKind::OutOfRange},
        {"alarms.fans.hold_seconds", "true", SettingsErrorKind::WrongType},
    };
    for (const BadValue& c : cases) {
        SCOPED_TRACE(c.key + " = " + c.value);
        // Nests the dotted key into JSON: sensors.cpu_temp.offset with 50.5 becomes { "sensors": {
        // "cpu_temp": { "offset": 50.5 } } }.
        const std::size_t last = c.key.rfind('.');
        const std::size_t first = c.key.find('.');
        WriteWholeFile(path, "{ \"" + c.key.substr(0, first) + "\": { \"" +
                                 c.key.substr(first + 1, last - first - 1) + "\": { \"" +
                                 c.key.substr(last + 1) + "\": " + c.value + " } } }");
        SettingsFile file(Utf8(path));
        const std::vector<SettingsError> errors = file.Load();
        // Each file holds one bad value, so exactly one error is expected.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].kind, c.kind);
        EXPECT_EQ(errors[0].key, c.key);
        EXPECT_NE(errors[0].Message().find(c.key + ": "), std::string::npos) << errors[0].Message();
        EXPECT_FALSE(errors[0].reason.empty());
        // A rejected value leaves every setting at its default.
        EXPECT_EQ(file.Values(), Settings{});
    }
}

TEST_F(ReadingSettingsFile, WhatIsSavedReadsBackAndOnlyWhatDiffersFromTheDefaultIsWritten) {
    Settings settings;
    settings.alarms.hold.cpuTemp = 1.25;
    settings.sensors[kSystemTemp] = {kIntakeUtf8, 1.5, 0.98, false, false};
    settings.sensors[kSystemFan].ignore = true;
    SettingsFile file(Utf8(path));
    ASSERT_TRUE(file.Save(settings).empty());

    // Reads the raw JSON to see which keys were written, not just whether the file loads back.
    const Json saved = Json::parse(ReadWholeFile(path));
    EXPECT_EQ(saved["alarms"]["cpu_temp"]["hold_seconds"], 1.25);
    // The v12 hold was left at its default, so no key is written for it.
    EXPECT_FALSE(saved["alarms"]["v12"].contains("hold_seconds"));
    // Untouched sensors get no section at all. system_temp writes every field but ignore, which is
    // still at its default false; system_fan writes only ignore.
    EXPECT_EQ(saved["sensors"], Json::parse(std::string(R"({
        "system_temp": { "label": ")") + kIntakeUtf8 +
                                            R"(", "offset": 1.5, "scale": 0.98,
                         "spike_check": false },
        "system_fan": { "ignore": true } })"));

    SettingsFile reread(Utf8(path));
    EXPECT_TRUE(reread.Load().empty());
    // The round trip must give back exactly the saved Settings.
    EXPECT_EQ(reread.Values(), settings);
}

} // namespace
