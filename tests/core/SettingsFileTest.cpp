/*
 * Tests the settings file component through Load, Values, Warnings, Save, SaveSection and Section,
 * plus the validation, key-locating and default-path helpers beside it. Most tests take a private
 * temporary folder from the fixture and write raw text with WriteWholeFile. They then check four
 * things: the SettingsError list returned (kind, file, dotted key, line and column), the values in
 * force, the bytes left on disk, and whether a settings.json.bad copy appeared. Separate suites
 * call Validate and RestoreBrokenValues on Settings values directly, check the Message format,
 * drive LocateJsonKeys on literal text, and check DefaultSettingsPath for each platform.
 */
#include "settings/SettingsFile.h"
#include "settings/JsonKeyPositions.h"
#include "settings/SettingsValidation.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The documented defaults, as users see them in the example file.
constexpr const char* kExampleFile = R"({
  "alarms": {
    "cpu_temp": { "high": 70, "clear": 65 },
    "system_temp": { "high": 55, "clear": 50 },
    "v12": { "low": 11.40, "high": 12.60 },
    "fans": { "min_rpm": 600 },
    "cpu_volts": { "tolerance": 0.10 },
    "memory_volts": { "tolerance": 0.10 }
  },
  "guard": { "enabled": false, "cpu_temp_critical": 85, "hold_seconds": 3 },
  "log": { "enabled": false, "directory": "", "interval_seconds": 1, "keep_days": 30 },
  "export": { "listen": "", "textfile": "" }
}
)";

// "日志" and "配置" in UTF-8.
constexpr const char* kLogFolderUtf8 = "\xE6\x97\xA5\xE5\xBF\x97";
// The u8 prefix makes this a char8_t literal, so fs::path takes it as UTF-8 whatever the locale;
// paths under it test that Utf8() conversions survive text beyond ASCII.
const fs::path kConfigFolderName(u8"\xE9\x85\x8D\xE7\xBD\xAE");

// Appends to the file name itself rather than the extension, so "settings.json" gives
// "settings.json.bad"; the path is taken by value so the caller's copy is untouched.
fs::path BadCopyOf(fs::path path) {
    return path += ".bad";
}

// A fresh folder of its own for each test, removed afterwards.
struct SettingsFileTest : ::testing::Test {
    TempFolder folder;
    // Members initialise in declaration order, so folder exists before its Path() is used here;
    // swapping the two members would read an unmade folder.
    fs::path path = folder.Path() / "settings.json";
};

// Every value except log.keepDays differs from the example file's defaults, yet all stay valid so
// saves of them succeed; 66.5, 1.5 and 2.5 make sure fractions survive a round trip.
Settings ChangedSettings() {
    Settings settings;
    settings.alarms.cpuTemp = {72, 66.5};
    settings.alarms.systemTemp = {60, 52};
    settings.alarms.v12 = {11.3, 12.75};
    settings.alarms.fanMinRpm = 450;
    settings.alarms.cpuVoltsTolerance = 0.05;
    settings.alarms.memoryVoltsTolerance = 0.2;
    settings.guard = {true, 90, 1.5};
    settings.log = {true, kLogFolderUtf8, 2.5};
    settings.exporting = {"127.0.0.1:9310", "/var/lib/node-exporter"};
    return settings;
}

// The example text must load with no errors into exactly Settings{}, and saving Settings{} must
// give back the same JSON.
TEST_F(SettingsFileTest, TheExampleFileReadsAsTheDefaultsAndTheDefaultsSaveAsIt) {
    WriteWholeFile(path, kExampleFile);
    SettingsFile example(Utf8(path));
    EXPECT_TRUE(example.Load().empty());
    EXPECT_EQ(example.Values(), Settings{});

    // The "fresh" folder does not exist yet, so this save must create missing parent folders.
    const fs::path fresh = folder.Path() / "fresh" / "settings.json";
    SettingsFile created(Utf8(fresh));
    ASSERT_TRUE(created.Save(Settings{}).empty());
    // Both sides are compared after parsing, so spacing and forms such as 11.40 against 11.4 or
    // 0.10 against 0.1 do not matter, only the values.
    EXPECT_EQ(Json::parse(ReadWholeFile(fresh)), Json::parse(kExampleFile));
}

TEST_F(SettingsFileTest, AMissingFileGivesTheDefaultsAndStaysMissing) {
    SettingsFile file(Utf8(path));
    // Saving first leaves changed values held in the object, so the later Load must reset them
    // rather than keep them when the file is gone.
    ASSERT_TRUE(file.Save(ChangedSettings()).empty()); // settings held before must not linger
    fs::remove(path);

    EXPECT_TRUE(file.Load().empty());
    EXPECT_EQ(file.Values(), Settings{});
    // Loading with the file absent must not create it.
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(SettingsFileTest, SaveThenLoadGivesTheSameSettingsAndKeepsWhatItDoesNotKnow) {
    // The folder's name lies outside ASCII, so the path handed over as UTF-8 must reach the same
    // file on every platform.
    const fs::path place = folder.Path() / kConfigFolderName / "settings.json";
    fs::create_directories(place.parent_path());
    WriteWholeFile(place, R"({
  "alarms": { "cpu_temp": { "high": 70, "clear": 65 }, "smoke": { "enabled": true } },
  "history": { "x": 10, "y": 20 },
  "future": [1, "two", { "three": 3 }]
})");
    SettingsFile file(Utf8(place));
    ASSERT_TRUE(file.Load().empty());
    EXPECT_EQ(file.Section("history"), Json::parse(R"({ "x": 10, "y": 20 })"));
    // SaveSection replaces the whole "history" object; the later Save of the shared settings must
    // keep this new version, with its width, on disk.
    ASSERT_TRUE(
        file.SaveSection("history", Json::parse(R"({ "x": 10, "y": 20, "width": 640 })")).empty());

    const Settings settings = ChangedSettings();
    ASSERT_TRUE(file.Save(settings).empty());
    EXPECT_EQ(file.Values(), settings);

    SettingsFile reread(Utf8(place));
    ASSERT_TRUE(reread.Load().empty());
    EXPECT_EQ(reread.Values(), settings);
    EXPECT_EQ(reread.Section("history"), Json::parse(R"({ "x": 10, "y": 20, "width": 640 })"));

    const Json saved = Json::parse(ReadWholeFile(place));
    // Keys the program does not know, at the top level or inside a shared section such as
    // "alarms", must come back unchanged after a save.
    EXPECT_EQ(saved["future"], Json::parse(R"([1, "two", { "three": 3 }])"));
    EXPECT_EQ(saved["alarms"]["smoke"], Json::parse(R"({ "enabled": true })"));
    // Numbers read as written: whole ones without a fraction, the rest in their short form.
    EXPECT_EQ(saved["alarms"]["cpu_temp"]["high"].dump(), "72");
    // A whole number such as the fan speed 450 or the limit 72 must be written without ".0".
    EXPECT_EQ(saved["alarms"]["fans"]["min_rpm"].dump(), "450");
    // 11.3 must be written in its shortest form and not with the binary double's long expansion.
    EXPECT_EQ(saved["alarms"]["v12"]["low"].dump(), "11.3");
    EXPECT_EQ(saved["alarms"]["cpu_temp"]["clear"].dump(), "66.5");
    EXPECT_EQ(saved["log"]["directory"].get<std::string>(), kLogFolderUtf8);
}

// The four shared section names are never handed to a front-end: Section gives an empty object and
// SaveSection refuses with one NotSaved error whose key is the section name.
TEST_F(SettingsFileTest, AFrontEndCannotTakeASharedSectionAndGetsAnObject) {
    // A front-end's section that is not an object (here 5) is not an error at load; Section still
    // returns an empty object for it.
    WriteWholeFile(path, R"({ "history": 5 })");
    SettingsFile file(Utf8(path));
    ASSERT_TRUE(file.Load().empty());
    for (const char* shared : {"alarms", "guard", "log", "export"}) {
        EXPECT_EQ(file.Section(shared), Json::object()) << shared;
        const std::vector<SettingsError> errors = file.SaveSection(shared, Json::object());
        ASSERT_EQ(errors.size(), 1u) << shared;
        EXPECT_EQ(errors[0].kind, SettingsErrorKind::NotSaved);
        EXPECT_EQ(errors[0].key, shared);
    }
    // The comparison is byte for byte, so even a rewrite with the same content but other spacing
    // would fail.
    EXPECT_EQ(ReadWholeFile(path), R"({ "history": 5 })");
    EXPECT_EQ(file.Section("history"), Json::object());
}

// The file as the user edited it while the program ran: a new limit, an unknown key, the
// window's place; no "export" section.
constexpr const char* kEditedFile = R"({
  "alarms": { "cpu_temp": { "high": 80, "clear": 65 }, "v12": { "low": 11.40, "high": 12.60 } },
  "future": true,
  "history_window": { "left": 10, "top": 20, "width": 640, "height": 480 }
})";

TEST_F(SettingsFileTest, AUserSaveChangesOnlyTheValuesTheUserChanged) {
    WriteWholeFile(path, kExampleFile);
    SettingsFile file(Utf8(path));
    ASSERT_TRUE(file.Load().empty());
    // The file changes on disk after the load, so the object's copy is stale; the save must work
    // on the file as it is now.
    WriteWholeFile(path, kEditedFile);

    Settings settings = file.Values();
    settings.alarms.systemTemp = {60, 52};
    settings.log.intervalSeconds = 2;
    // Only system_temp and log.interval_seconds differ from the values loaded; cpu_temp.high is
    // still the loaded 70, so the file's newer 80 must win, and unchanged defaults must not be
    // added.
    ASSERT_TRUE(file.Save(settings).empty());

    Json expected = Json::parse(kEditedFile);
    expected["alarms"]["system_temp"] = Json::parse(R"({ "high": 60, "clear": 52 })");
    // The edited file had no "log" section, so the section holds only the one changed key and not
    // the other log defaults.
    expected["log"] = Json::parse(R"({ "interval_seconds": 2 })");
    EXPECT_EQ(Json::parse(ReadWholeFile(path)), expected);
    Settings merged = settings;
    merged.alarms.cpuTemp.high = 80;
    // After the save, Values reflects the merged file: the user's 80 with the program's two
    // changes.
    EXPECT_EQ(file.Values(), merged) << "the values are the file's";
}

TEST_F(SettingsFileTest, TheWindowsPlaceIsSavedOnlyOverACleanFileAndAloneInIt) {
    const Json place = Json::parse(R"({ "left": 30, "top": 40, "width": 800, "height": 600 })");
    const struct {
        const char* name;
        std::optional<std::string> onDisk; // none: no file
        bool saved;
    } cases[] = {
        {"a clean file edited meanwhile", kEditedFile, true},
        {"no file", std::nullopt, true},
        {"not JSON", R"({ "alarms": { "cpu_temp": { "high": 80, } } })", false},
        {"an impossible value", R"({ "log": { "interval_seconds": 0 } })", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, including any .bad copy, so each case starts with no
        // file.
        fs::remove(path);
        fs::remove(BadCopyOf(path));
        SettingsFile file(Utf8(path));
        // Runs while the file is absent, so the object holds defaults and its own picture of the
        // file says nothing about the text written next.
        file.Load();
        if (c.onDisk) {
            WriteWholeFile(path, *c.onDisk);
        }

        const std::vector<SettingsError> errors = file.SaveSection("history_window", place);
        EXPECT_EQ(errors.empty(), c.saved);
        if (!c.saved) {
            // The refused cases must leave the unparseable or invalid text exactly as it was.
            EXPECT_EQ(ReadWholeFile(path), *c.onDisk);
        } else {
            // With no file, the result must be the section alone; no default shared settings are
            // written around it.
            Json expected = c.onDisk ? Json::parse(*c.onDisk) : Json::object();
            expected["history_window"] = place;
            EXPECT_EQ(Json::parse(ReadWholeFile(path)), expected);
            EXPECT_EQ(file.Section("history_window"), place);
        }
        // A window-place save never makes a .bad copy, even over a bad file.
        EXPECT_FALSE(fs::exists(BadCopyOf(path)));
    }
}

// A save puts a new file in the old one's place: a reader holding the old one (here a second
// name for it) keeps reading it whole.
TEST_F(SettingsFileTest, SavesReplaceTheFileRatherThanWriteIntoIt) {
    // A second hard link to the same file: a save that wrote into the file would change both
    // names, while one that puts a new file in place leaves this name on the old contents.
    const fs::path otherName = folder.Path() / "held.json";
    const struct {
        const char* name;
        std::function<std::vector<SettingsError>(SettingsFile&)> save;
    } saves[] = {
        {"settings", [](SettingsFile& file) { return file.Save(ChangedSettings()); }},
        {"a section",
         [](SettingsFile& file) { return file.SaveSection("history_window", Json::object()); }},
    };
    for (const auto& c : saves) {
        SCOPED_TRACE(c.name);
        // create_hard_link fails when the name already exists, so the previous case's link is
        // removed first.
        fs::remove(otherName);
        WriteWholeFile(path, kExampleFile);
        std::error_code linkError;
        // The error_code form reports a filesystem without hard links instead of throwing, and the
        // test is then skipped.
        fs::create_hard_link(path, otherName, linkError);
        if (linkError) {
            GTEST_SKIP() << "no hard links here: " << linkError.message();
        }
        SettingsFile file(Utf8(path));
        ASSERT_TRUE(file.Load().empty());
        ASSERT_TRUE(c.save(file).empty());
        // Even a save of an empty "history_window" object adds a key, so the file's text must
        // change.
        EXPECT_NE(ReadWholeFile(path), kExampleFile);
        EXPECT_EQ(ReadWholeFile(otherName), kExampleFile);
    }
}

// One error a bad file must produce; position is a 1-based line and column, as the cases below
// show.
struct ExpectedError {
    SettingsErrorKind kind;
    std::string key;
    TextPosition position;
};

struct BadFileCase {
    const char* name;
    std::string text;
    std::vector<ExpectedError> errors;
    // Applied to a default Settings, this gives the values that must be in force after the load.
    std::function<void(Settings&)> kept; // what of the file still applies
};

const BadFileCase kBadFiles[] = {
    {"not JSON: a comma before a closing brace",
     "{\n  \"alarms\": {\n    \"cpu_temp\": { \"high\": 75, \"clear\": 60, }\n  }\n}\n",
     {{SettingsErrorKind::NotJson, "", {3, 44}}},
     [](Settings&) {}},
    {"not JSON: a number no double can hold",
     "{ \"guard\": { \"hold_seconds\": 1e999 } }",
     {{SettingsErrorKind::NotJson, "", {1, 34}}},
     [](Settings&) {}},
    {"wrong types",
     "{\n  \"alarms\": {\n    \"cpu_temp\": { \"high\": 75, \"clear\": \"60\" }\n  },\n"
     "  \"log\": { \"enabled\": 1, \"interval_seconds\": 5 }\n}\n",
     {{SettingsErrorKind::WrongType, "alarms.cpu_temp.clear", {3, 31}},
      {SettingsErrorKind::WrongType, "log.enabled", {5, 12}}},
     [](Settings& s) {
         // Only the correctly typed values survive: high stays 75 while the string "60" for clear
         // falls back to its default.
         s.alarms.cpuTemp.high = 75;
         s.log.intervalSeconds = 5;
     }},
    {"a section that is not an object",
     "{\n  \"guard\": [true, 90, 3],\n  \"export\": { \"listen\": \"localhost:9310\" }\n}\n",
     {{SettingsErrorKind::WrongType, "guard", {2, 3}}},
     [](Settings& s) { s.exporting.listen = "localhost:9310"; }},
    {"a file that is not an object",
     "\n  [1, 2]\n",
     {{SettingsErrorKind::WrongType, "", {2, 3}}},
     [](Settings&) {}},
    {"impossible values",
     "{\n  \"alarms\": {\n    \"cpu_temp\": { \"high\": 60, \"clear\": 62 },\n"
     "    \"v12\": { \"low\": 12.8, \"high\": 12.6 },\n    \"fans\": { \"min_rpm\": -1 },\n"
     "    \"memory_volts\": { \"tolerance\": -0.05 }\n  },\n"
     "  \"guard\": { \"hold_seconds\": -2, \"cpu_temp_critical\": 90 },\n"
     "  \"log\": { \"interval_seconds\": 0 },\n  \"export\": { \"listen\": \"localhost\" }\n}\n",
     {{SettingsErrorKind::ImpossibleValue, "alarms.cpu_temp.clear", {3, 31}},
      {SettingsErrorKind::ImpossibleValue, "alarms.v12.low", {4, 14}},
      {SettingsErrorKind::OutOfRange, "alarms.fans.min_rpm", {5, 15}},
      {SettingsErrorKind::OutOfRange, "alarms.memory_volts.tolerance", {6, 23}},
      {SettingsErrorKind::OutOfRange, "guard.hold_seconds", {8, 14}},
      {SettingsErrorKind::OutOfRange, "log.interval_seconds", {9, 12}},
      {SettingsErrorKind::ImpossibleValue, "export.listen", {10, 15}}},
     [](Settings& s) { s.guard.cpuTempCritical = 90; }},
    {"a high below the default clear, the clear not given: found at the limit's key",
     "{ \"alarms\": {\n    \"system_temp\": { \"high\": 40 } } }\n",
     {{SettingsErrorKind::ImpossibleValue, "alarms.system_temp.clear", {2, 5}}},
     [](Settings&) {}},
    {"columns count characters, not bytes",
     std::string("{ \"log\": { \"directory\": \"") + kLogFolderUtf8 +
         "\", \"interval_seconds\": -1 } }\n",
     {{SettingsErrorKind::OutOfRange, "log.interval_seconds", {1, 31}}},
     [](Settings& s) { s.log.directory = kLogFolderUtf8; }},
    {"a byte-order mark takes no column",
     "\xEF\xBB\xBF{ \"log\": { \"enabled\": 1 } }\n",
     {{SettingsErrorKind::WrongType, "log.enabled", {1, 12}}},
     [](Settings&) {}},
};

// Each bad file must give its errors in order, each naming the file and a non-empty reason, then
// keep the surviving values and leave the file and any .bad copy untouched; copies are made only
// by saves.
TEST_F(SettingsFileTest, ABadFileGivesDefaultsForWhatIsWrongAndSaysWhereAndStaysAsItIs) {
    for (const BadFileCase& bad : kBadFiles) {
        SCOPED_TRACE(bad.name);
        WriteWholeFile(path, bad.text);
        SettingsFile file(Utf8(path));
        const std::vector<SettingsError> errors = file.Load();

        ASSERT_EQ(errors.size(), bad.errors.size());
        for (std::size_t i = 0; i < errors.size(); ++i) {
            EXPECT_EQ(errors[i].kind, bad.errors[i].kind) << i;
            EXPECT_EQ(errors[i].file, Utf8(path)) << i;
            EXPECT_EQ(errors[i].key, bad.errors[i].key) << i;
            EXPECT_EQ(errors[i].position, bad.errors[i].position) << i;
            EXPECT_FALSE(errors[i].reason.empty()) << i;
        }
        Settings expected;
        bad.kept(expected);
        // The values are the defaults with the case's kept values applied, so a wrong entry
        // reverts to the default.
        EXPECT_EQ(file.Values(), expected);
        EXPECT_EQ(ReadWholeFile(path), bad.text);
        EXPECT_FALSE(fs::exists(BadCopyOf(path)));
    }
}

// Keys this version does not know are kept and named, each where it stands, with the known key
// spelled closest when one is near; what is known still applies and the file is not bad for it.
// A front-end's own section is no warning; inside a mistyped section only the section is named.
TEST_F(SettingsFileTest, UnknownKeysAreNamedWithTheKeyMeantAndKept) {
    const std::string text = R"({
  "alarms": {
    "cpu_tmp": { "high": 60 },
    "system_temp": { "hgih": 40, "clear": 45 },
    "battery": { "low": 3 }
  },
  "gaurd": { "enabled": true },
  "history_window": { "x": 10 },
  "log": { "enabled": true, "folder": "x" }
}
)";
    WriteWholeFile(path, text);
    SettingsFile file(Utf8(path));
    // Unknown keys are warnings, not errors, so Load returns nothing here.
    EXPECT_TRUE(file.Load().empty());
    const struct {
        const char* key;
        TextPosition position;
        const char* meant; // empty: nothing close
    } expected[] = {
        {"alarms.cpu_tmp", {3, 5}, "alarms.cpu_temp"},
        {"alarms.system_temp.hgih", {4, 22}, "alarms.system_temp.high"},
        {"alarms.battery", {5, 5}, ""},
        {"gaurd", {7, 3}, "guard"},
        {"log.folder", {9, 29}, ""},
    };
    const std::vector<SettingsError>& warnings = file.Warnings();
    ASSERT_EQ(warnings.size(), std::size(expected));
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(warnings[i].kind, SettingsErrorKind::UnknownKey);
        EXPECT_EQ(warnings[i].file, Utf8(path));
        EXPECT_EQ(warnings[i].key, expected[i].key);
        EXPECT_EQ(warnings[i].position, expected[i].position);
        const std::string meant = std::string("did you mean ") + expected[i].meant + "?";
        // The hint appears only when a known key is close, as "did you mean alarms.cpu_temp?";
        // "battery" and "folder" get none.
        EXPECT_EQ(warnings[i].reason.find(meant) != std::string::npos, *expected[i].meant != 0)
            << warnings[i].reason;
    }
    Settings applied;
    // system_temp's clear of 45 is applied though its sibling "hgih" is unknown, since 45 stays
    // below the default high; cpu_tmp's 60 is not applied anywhere.
    applied.alarms.systemTemp.clear = 45;
    applied.log.enabled = true;
    EXPECT_EQ(file.Values(), applied);

    // Warnings do not make a file bad: saving keeps the unknown keys and makes no .bad copy.
    ASSERT_TRUE(file.Save(file.Values()).empty());
    const Json saved = Json::parse(ReadWholeFile(path));
    EXPECT_EQ(saved["alarms"]["cpu_tmp"]["high"], 60);
    EXPECT_EQ(saved["gaurd"]["enabled"], true);
    EXPECT_FALSE(fs::exists(BadCopyOf(path)));
}

TEST_F(SettingsFileTest, AFolderWhereTheFileShouldBeCannotBeRead) {
    fs::create_directory(path);
    // Loading a folder at the file's path gives one Unreadable error naming the path.
    const std::vector<SettingsError> errors = SettingsFile(Utf8(path)).Load();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind, SettingsErrorKind::Unreadable);
    EXPECT_EQ(errors[0].file, Utf8(path));
}

TEST_F(SettingsFileTest, AFileMissingAtAReloadIsAnErrorThatKeepsTheSettingsInForce) {
    SettingsFile file(Utf8(path));
    ASSERT_TRUE(file.Save(ChangedSettings()).empty());
    // IsAnError is the reload mode; with the file present it loads without errors.
    ASSERT_TRUE(file.Load(SettingsFile::Missing::IsAnError).empty());
    fs::remove(path);

    const std::vector<SettingsError> errors = file.Load(SettingsFile::Missing::IsAnError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind, SettingsErrorKind::Missing);
    EXPECT_EQ(errors[0].file, Utf8(path));
    EXPECT_NE(errors[0].Message().find(Utf8(path)), std::string::npos);
    EXPECT_NE(errors[0].Message().find("missing"), std::string::npos) << errors[0].Message();
    // A failed reload keeps the values in force instead of falling back to defaults, and does not
    // recreate the file.
    EXPECT_EQ(file.Values(), ChangedSettings());
    EXPECT_FALSE(fs::exists(path));
}

// The limits as documented: 1 MiB and 64 levels of objects and arrays.
constexpr std::size_t kDocumentedMaxBytes = 1024 * 1024;
// Counts the file's outer object as the first level.
constexpr int kDocumentedMaxNesting = 64;

// A settings file of exactly `bytes` bytes: an object padded with spaces.
std::string FileOfSize(std::size_t bytes) {
    // This object is 15 bytes long, so the padding only works for sizes of at least 15; a smaller
    // size would cut the object short. Trailing spaces are valid JSON, which keeps the text a good
    // file of exactly the size asked.
    std::string text = R"({ "future": 1 })";
    text.resize(bytes, ' ');
    return text;
}

// The file's own object with a section holding `arrays` arrays inside one another.
std::string NestedFile(int arrays) {
    // Nesting depth is one for the outer object plus `arrays`: NestedFile(64) has 65 levels and
    // NestedFile(63) has 64.
    return R"({"future": )" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
}

// Runs `work` (a load or a save); should that wait, `unblock` frees it and the test fails.
std::vector<SettingsError> WithoutWaiting(const std::function<std::vector<SettingsError>()>& work,
                                          const std::function<void()>& unblock) {
#ifdef _WIN32
    // No pipe or poll here, so on Windows the work runs directly and a blocked call would hang the
    // test.
    static_cast<void>(unblock);
    return work();
#else
    // Ten seconds, far longer than a load or save needs, so only a call stuck waiting on the file
    // reaches it.
    constexpr int kWaitedTooLongMs = 10000;
    int done[2];
    if (::pipe(done) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    std::vector<SettingsError> errors;
    std::thread working([&] {
        // The worker closes the pipe's write end only after work returns, which makes the read end
        // report end of file and wakes the poll below.
        errors = work();
        ::close(done[1]);
    });
    pollfd finished{done[0], POLLIN, 0};
    // poll returning 0 means the timeout passed with the write end still open, so the work is
    // still blocked; unblock frees it so the join below can finish.
    if (::poll(&finished, 1, kWaitedTooLongMs) == 0) {
        ADD_FAILURE() << "waited on the file";
        unblock();
    }
    // Joining before returning makes the worker's write to `errors` visible here and keeps the
    // captured references valid.
    working.join();
    ::close(done[0]);
    return errors;
#endif
}

#ifndef _WIN32
// Frees a reader waiting on the FIFO at `path`: a writer comes and goes.
void PassThroughFifo(const fs::path& path) {
    // Opening read-write with O_NONBLOCK does not wait for a peer, and this brief writer lets a
    // reader blocked opening the FIFO go on and then see end of file when it closes.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
    }
}
#endif

// Files that are not read at all: one error naming the file, the settings in force (or at the
// start the defaults) kept, and a save that does not replace what is there.
TEST_F(SettingsFileTest, AFilePastALimitOrNotARegularFileIsRefusedWhole) {
    const std::string tooDeep = NestedFile(kDocumentedMaxNesting);
    const std::string tooBig = FileOfSize(kDocumentedMaxBytes + 1);
    const struct {
        const char* name;
        std::function<void(const fs::path&)> plant;
        SettingsErrorKind kind;
        std::string told; // a part of the message
        std::optional<TextPosition> position;
        // Defaults to doing nothing, since only the FIFO case can leave a call waiting.
        std::function<void()> unblock = [] {};
    } cases[] = {
        {"nested one level too deep", [&](const fs::path& p) { WriteWholeFile(p, tooDeep); },
         SettingsErrorKind::TooDeep, "64", TextPosition{1, 12 + kDocumentedMaxNesting - 1}},
        {"one byte too large", [&](const fs::path& p) { WriteWholeFile(p, tooBig); },
         SettingsErrorKind::TooLarge, "1048576", std::nullopt},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); },
         SettingsErrorKind::Unreadable, "not a regular file", std::nullopt},
#ifndef _WIN32
        {"a link to a device without end",
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         SettingsErrorKind::Unreadable, "not a regular file", std::nullopt},
        {"a FIFO no one writes", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         SettingsErrorKind::Unreadable, "not a regular file", std::nullopt,
         [this] { PassThroughFifo(path); }},
#endif
    };
    for (const auto& c : cases) {
        for (const auto missing :
             {SettingsFile::Missing::MeansDefaults, SettingsFile::Missing::IsAnError}) {
            // Each case runs twice: at the start, where a refused file leaves defaults, and at a
            // reload, where the values saved before must stay in force.
            const bool reload = missing == SettingsFile::Missing::IsAnError;
            SCOPED_TRACE(std::string(c.name) + (reload ? " at a reload" : " at the start"));
            // remove_all, because the previous case may have planted a folder.
            fs::remove_all(path);
            SettingsFile file(Utf8(path));
            if (reload) {
                // Saving first puts ChangedSettings in force; the file is then removed so the path
                // is free for the plant.
                ASSERT_TRUE(file.Save(ChangedSettings()).empty());
                fs::remove(path);
            }
            c.plant(path);
            // symlink_status looks at the planted entry itself, so the link to /dev/zero is seen
            // as a link and never read through.
            const fs::file_status planted = fs::symlink_status(path);
            // Only regular files (the too-deep and too-large cases) are read; reading the device
            // or FIFO would never end or would block.
            const std::string plantedText = fs::is_regular_file(planted) ? ReadWholeFile(path) : "";

            const std::vector<SettingsError> errors =
                WithoutWaiting([&file, missing] { return file.Load(missing); }, c.unblock);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].kind, c.kind);
            EXPECT_EQ(errors[0].file, Utf8(path));
            // Only the too-deep case has a position: the 64th '[' after the 11 characters of
            // `{"future": ` is the 65th level, at column 12 + 63 = 75.
            EXPECT_EQ(errors[0].position, c.position);
            EXPECT_NE(errors[0].Message().find(c.told), std::string::npos) << errors[0].Message();
            EXPECT_EQ(file.Values(), reload ? ChangedSettings() : Settings{});

            // A file refused whole is not copied to .bad and not replaced: the save fails with
            // NotSaved and the entry keeps its type and bytes.
            const std::vector<SettingsError> saveErrors =
                WithoutWaiting([&file] { return file.Save(Settings{}); }, c.unblock);
            ASSERT_EQ(saveErrors.size(), 1u);
            EXPECT_EQ(saveErrors[0].kind, SettingsErrorKind::NotSaved);
            EXPECT_EQ(fs::symlink_status(path).type(), planted.type());
            if (fs::is_regular_file(planted)) {
                EXPECT_EQ(ReadWholeFile(path), plantedText);
            }
            EXPECT_FALSE(fs::exists(BadCopyOf(path)));
        }
    }
}

TEST_F(SettingsFileTest, AFileAtTheLimitsIsRead) {
    for (const std::string& text :
         {FileOfSize(kDocumentedMaxBytes), NestedFile(kDocumentedMaxNesting - 1)}) {
        WriteWholeFile(path, text);
        SettingsFile file(Utf8(path));
        EXPECT_TRUE(file.Load().empty());
        // Both files load; "future" holds a number or an array, so Section gives an empty object.
        EXPECT_EQ(file.Section("future"), Json::object()) << "read, and not an object";
    }
}

// Fifty thousand keys, one a line: a front-end's section, then unknown keys in a shared one, then
// a wrong value whose place is found past all of them.
TEST_F(SettingsFileTest, AFileOfManyKeysIsReadWithEveryPlaceFound) {
    constexpr int kKeysEach = 25000;
    std::string text = "{\n \"many\": {\n";
    for (int i = 0; i < kKeysEach; ++i) {
        text += "  \"k" + std::to_string(i) + "\": 0,\n";
    }
    text += "  \"last\": 0\n },\n \"alarms\": {\n";
    for (int i = 0; i < kKeysEach; ++i) {
        text += "  \"x" + std::to_string(i) + "\": 0,\n";
    }
    text += "  \"cpu_temp\": { \"high\": 75 }\n },\n \"log\": { \"enabled\": 1 }\n}\n";
    // Kept under the size limit so the file is read rather than refused as TooLarge.
    ASSERT_LE(text.size(), kDocumentedMaxBytes);
    WriteWholeFile(path, text);
    SettingsFile file(Utf8(path));

    const std::vector<SettingsError> errors = file.Load();
    // Lines: 2 to open, the section's keys and its last, 2 between, the unknown keys, cpu_temp,
    // 1 to close: "log" stands on the line after.
    const int logLine = 2 + kKeysEach + 1 + 2 + kKeysEach + 1 + 1 + 1;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].key, "log.enabled");
    EXPECT_EQ(errors[0].position, (TextPosition{logLine, 11}));
    // "many" is a front-end's section and gives no warnings; only the 25000 unknown keys in
    // "alarms" do.
    ASSERT_EQ(file.Warnings().size(), std::size_t{kKeysEach});
    EXPECT_EQ(file.Warnings().back().key, "alarms.x" + std::to_string(kKeysEach - 1));
    // The last unknown key stands three lines above "log", at column 3 after two spaces.
    EXPECT_EQ(file.Warnings().back().position, (TextPosition{logLine - 3, 3}));
    EXPECT_EQ(file.Values().alarms.cpuTemp.high, 75);
    // The front-end's section holds all 25000 numbered keys plus "last".
    EXPECT_EQ(file.Section("many").size(), std::size_t{kKeysEach + 1});
}

TEST_F(SettingsFileTest, SavingOverABadFileKeepsItBesideTheNewOneOnce) {
    const struct {
        const char* name;
        std::string text;
        bool keepsUnknownKeys;
    } cases[] = {
        {"not JSON", R"({ "future": 1, "log": { "enabled": tru } })", false},
        {"an impossible value", R"({ "future": 1, "log": { "interval_seconds": 0 } })", true},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        // The older bad copy must be replaced by the newer bad file's text.
        WriteWholeFile(BadCopyOf(path), "an older bad file");
        WriteWholeFile(path, bad.text);
        SettingsFile file(Utf8(path));
        ASSERT_FALSE(file.Load().empty());

        // A load that reported errors makes the file bad, so this save first copies it to .bad and
        // then replaces it.
        ASSERT_TRUE(file.Save(ChangedSettings()).empty());
        EXPECT_EQ(ReadWholeFile(BadCopyOf(path)), bad.text);
        SettingsFile reread(Utf8(path));
        EXPECT_TRUE(reread.Load().empty());
        EXPECT_EQ(reread.Values(), ChangedSettings());
        // Unknown keys survive only when the bad file was still JSON; unparseable text keeps
        // nothing.
        EXPECT_EQ(Json::parse(ReadWholeFile(path)).contains("future"), bad.keepsUnknownKeys);

        // The file is good now: a later save keeps no copy.
        fs::remove(BadCopyOf(path));
        // The file just saved loads cleanly, so replacing it needs no copy.
        ASSERT_TRUE(file.Save(Settings{}).empty());
        EXPECT_FALSE(fs::exists(BadCopyOf(path)));
    }
}

TEST_F(SettingsFileTest, SavingOverAGoodFileKeepsNoCopy) {
    WriteWholeFile(path, kExampleFile);
    SettingsFile file(Utf8(path));
    ASSERT_TRUE(file.Load().empty());
    ASSERT_TRUE(file.Save(ChangedSettings()).empty());
    EXPECT_FALSE(fs::exists(BadCopyOf(path)));
}

TEST_F(SettingsFileTest, AFailedSaveSaysWhyAndLeavesTheOldFile) {
    const std::string badText = R"({ "log": { "interval_seconds": 0 } })";
    const struct {
        const char* name;
        // The returned path is the entry the save could not use, which the error must name.
        std::function<fs::path(const fs::path&)> prepare; // returns the path the error names
        std::string oldText;                              // the file's text; empty: none
    } cases[] = {
        {"the file's place is taken by a folder",
         [](const fs::path& p) {
             // A folder sits exactly at the settings file's path.
             fs::create_directories(p);
             return p;
         },
         ""},
        {"the folder's place is taken by a file",
         [](const fs::path& p) {
             // Creates the case's folder but puts a plain file where "sub" should be, so the save
             // cannot create its folder and the error names "sub".
             fs::create_directories(p.parent_path().parent_path());
             WriteWholeFile(p.parent_path(), "a file");
             return p.parent_path();
         },
         ""},
        {"the bad file's copy cannot replace a folder of its name",
         [&badText](const fs::path& p) {
             // The interval of 0 makes this file bad, so a save must first copy it, and a folder
             // of the copy's name blocks that copy.
             fs::create_directories(p.parent_path());
             WriteWholeFile(p, badText);
             fs::create_directory(BadCopyOf(p));
             return BadCopyOf(p);
         },
         badText},
    };
    for (const auto& failing : cases) {
        SCOPED_TRACE(failing.name);
        // Each case gets its own subfolder named after the case, so plants cannot clash.
        const fs::path target = folder.Path() / failing.name / "sub" / "settings.json";
        const fs::path blocked = failing.prepare(target);
        SettingsFile file(Utf8(target));
        // The result is ignored: some cases give errors here, and the test concerns only the save
        // that follows.
        file.Load();
        const Settings before = file.Values();

        const std::vector<SettingsError> errors = file.Save(ChangedSettings());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].kind, SettingsErrorKind::NotSaved);
        EXPECT_EQ(errors[0].file, Utf8(blocked));
        EXPECT_FALSE(errors[0].reason.empty());
        // A failed save leaves the values in force as they were and, where a file existed, its
        // text.
        EXPECT_EQ(file.Values(), before);
        if (!failing.oldText.empty()) {
            EXPECT_EQ(ReadWholeFile(target), failing.oldText);
        }
    }
}

struct ValidationCase {
    const char* name;
    std::function<void(Settings&)> change;
    std::vector<std::string> keys; // that break a rule, in the file's order
    // All errors in one case must share this kind; most rule breaks that are not range checks give
    // ImpossibleValue.
    SettingsErrorKind kind = SettingsErrorKind::ImpossibleValue;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

const ValidationCase kValidationCases[] = {
    {"the defaults", [](Settings&) {}, {}},
    {"limits at their edges",
     [](Settings& s) {
         // A clear just below its high, a 12 V band only 0.01 wide, zero tolerance, zero hold, a
         // millisecond interval and zero log days are all allowed.
         s.alarms.cpuTemp = {70, 69.9};
         s.alarms.v12 = {0, 0.01};
         s.alarms.fanMinRpm = 0;
         s.alarms.cpuVoltsTolerance = 0;
         s.guard.holdSeconds = 0;
         s.log.intervalSeconds = 0.001;
         s.log.keepDays = 0;
     },
     {}},
    {"ten years of log files kept", [](Settings& s) { s.log.keepDays = 3650; }, {}},
    {"log days kept beyond ten years",
     [](Settings& s) { s.log.keepDays = 3651; },
     {"log.keep_days"}},
    {"part of a log day kept", [](Settings& s) { s.log.keepDays = 7.5; }, {"log.keep_days"}},
    {"negative log days kept", [](Settings& s) { s.log.keepDays = -1; }, {"log.keep_days"}},
    {"ranges at their ends",
     [](Settings& s) {
         // The largest and smallest accepted: temperatures 150 and 1, the 12 V band 0 to 24, fans
         // up to 20000, tolerance 1, hold 3600 and interval 86400.
         s.alarms.cpuTemp = {150, 1};
         s.alarms.v12 = {0, 24};
         s.alarms.fanMinRpm = 20000;
         s.alarms.cpuVoltsTolerance = 1;
         s.guard.cpuTempCritical = 1;
         s.guard.holdSeconds = 3600;
         s.log.intervalSeconds = 86400;
     },
     {}},
    {"numbers past their ranges",
     [](Settings& s) {
         // Just past each end; the keys must come back in the order the file lists them, not the
         // order set here.
         s.alarms.cpuTemp = {151, 65};
         // A clear of 0.5 is below the lowest accepted temperature, so it fails even though it
         // sits under its high.
         s.alarms.systemTemp = {55, 0.5};
         s.alarms.v12 = {-0.1, 24.01};
         s.alarms.fanMinRpm = 20001;
         s.alarms.memoryVoltsTolerance = 1.01;
         s.guard.cpuTempCritical = 0;
         s.guard.holdSeconds = 1e300;
         s.log.intervalSeconds = 1e300;
     },
     {"alarms.cpu_temp.high", "alarms.system_temp.clear", "alarms.v12.low", "alarms.v12.high",
      "alarms.fans.min_rpm", "alarms.memory_volts.tolerance", "guard.cpu_temp_critical",
      "guard.hold_seconds", "log.interval_seconds"},
     SettingsErrorKind::OutOfRange},
    {"a critical temperature below zero",
     [](Settings& s) { s.guard.cpuTempCritical = -5; },
     {"guard.cpu_temp_critical"},
     SettingsErrorKind::OutOfRange},
    {"clear and low at their high",
     [](Settings& s) {
         // A clear or low must lie strictly below its high; equal or above is ImpossibleValue, not
         // OutOfRange.
         s.alarms.cpuTemp = {70, 70};
         s.alarms.systemTemp = {50, 55};
         s.alarms.v12 = {12, 12};
     },
     {"alarms.cpu_temp.clear", "alarms.system_temp.clear", "alarms.v12.low"}},
    {"negative amounts and no interval",
     [](Settings& s) {
         s.alarms.fanMinRpm = -1;
         s.alarms.cpuVoltsTolerance = -0.01;
         s.alarms.memoryVoltsTolerance = -0.01;
         s.guard.holdSeconds = -0.5;
         s.log.intervalSeconds = 0;
     },
     {"alarms.fans.min_rpm", "alarms.cpu_volts.tolerance", "alarms.memory_volts.tolerance",
      "guard.hold_seconds", "log.interval_seconds"},
     SettingsErrorKind::OutOfRange},
    {"numbers that are not finite, one error per key",
     [](Settings& s) {
         // NaN and the infinities are ImpossibleValue and give one error per key, not one for each
         // range check they fail.
         s.alarms.cpuTemp.clear = kNaN;
         s.guard.cpuTempCritical = kInfinity;
         s.log.intervalSeconds = -kInfinity;
     },
     {"alarms.cpu_temp.clear", "guard.cpu_temp_critical", "log.interval_seconds"}},
    {"texts that are not UTF-8",
     [](Settings& s) {
         s.log.directory = "\xFF";
         s.exporting.textfile = "\xC3";
     },
     {"log.directory", "export.textfile"}},
    {"listen addresses that are not host:port",
     [](Settings& s) { s.exporting.listen = "9310"; },
     {"export.listen"}},
    {"listen addresses without a host",
     [](Settings& s) { s.exporting.listen = ":9310"; },
     {"export.listen"}},
    {"an IPv6 listen address in brackets",
     [](Settings& s) { s.exporting.listen = "[::1]:9310"; },
     {}},
};

TEST(SettingsValidationTest, NamesEveryKeyThatBreaksARule) {
    for (const ValidationCase& validation : kValidationCases) {
        SCOPED_TRACE(validation.name);
        Settings settings;
        validation.change(settings);
        std::vector<std::string> keys;
        // Validate returns the broken keys in the file's order, each with a reason.
        for (const SettingsError& error : Validate(settings)) {
            EXPECT_EQ(error.kind, validation.kind) << error.key;
            EXPECT_FALSE(error.reason.empty());
            keys.push_back(error.key);
        }
        EXPECT_EQ(keys, validation.keys);
    }
}

// RestoreBrokenValues sets each broken value back to its default and leaves every valid value as
// it is.
TEST(SettingsValidationTest, RestoresWhatBreaksARuleAndNothingElse) {
    const struct {
        const char* name;
        std::function<void(Settings&)> broken;
        std::function<void(Settings&)> kept;
    } cases[] = {
        {"a limit's clear not below its high goes back with its high",
         [](Settings& s) {
             // clear 62 is not below high 60, so both go back to the defaults 70 and 65; the
             // critical 95 stays.
             s.alarms.cpuTemp = {60, 62};
             s.guard.cpuTempCritical = 95;
         },
         [](Settings& s) { s.guard.cpuTempCritical = 95; }},
        {"a clear that is no number, under a high below the default clear",
         [](Settings& s) {
             // high 45 is below the default clear of 50, so restoring only the NaN clear would
             // still break the rule; the high goes back as well.
             s.alarms.systemTemp = {45, kNaN};
         },
         [](Settings&) {}},
        {"the band as a whole",
         [](Settings& s) {
             // The 12 V band goes back whole, high and low together, though only the low is named
             // as broken.
             s.alarms.v12 = {12.7, 12.6};
             s.alarms.fanMinRpm = 300;
         },
         [](Settings& s) { s.alarms.fanMinRpm = 300; }},
        {"single values",
         [](Settings& s) {
             // The interval -1 goes back to the default of 1 and the listen "nowhere" to the
             // default, while enabled, the folder and the textfile are kept.
             s.log = {true, "logs", -1};
             s.exporting = {"nowhere", "metrics"};
         },
         [](Settings& s) {
             s.log = {true, "logs", 1};
             s.exporting.textfile = "metrics";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings broken;
        c.broken(broken);
        Settings expected;
        c.kept(expected);
        EXPECT_EQ(RestoreBrokenValues(broken), expected);
    }
}

TEST_F(SettingsFileTest, SettingsThatBreakARuleAreNotSaved) {
    WriteWholeFile(path, kExampleFile);
    SettingsFile file(Utf8(path));
    ASSERT_TRUE(file.Load().empty());
    Settings settings;
    settings.log.intervalSeconds = -1;

    // A save validates first: settings that break a rule are refused with their keys and the file
    // stays as it was.
    const std::vector<SettingsError> errors = file.Save(settings);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].key, "log.interval_seconds");
    EXPECT_EQ(ReadWholeFile(path), kExampleFile);
}

// Message joins file, line:column, key and reason with ": ", leaving out each part that is empty
// or absent.
TEST(SettingsErrorTest, MessageLeavesOutWhatIsNotKnown) {
    const struct {
        SettingsError error;
        std::string message;
    } cases[] = {
        {{SettingsErrorKind::ImpossibleValue, "dir/settings.json", "log.interval_seconds",
          TextPosition{9, 12}, "must be above 0"},
         "dir/settings.json:9:12: log.interval_seconds: must be above 0"},
        {{SettingsErrorKind::NotSaved, "dir/settings.json", "", std::nullopt, "disk full"},
         "dir/settings.json: disk full"},
        {{SettingsErrorKind::ImpossibleValue, "", "guard.hold_seconds", std::nullopt,
          "must not be negative"},
         "guard.hold_seconds: must not be negative"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.Message(), c.message);
    }
}

TEST(JsonKeyPositionsTest, FindsEachKeyByItsOpeningQuote) {
    // Escaped quotes and backslashes in keys, a key given twice, objects inside arrays.
    const std::string text = "{\"a\\\"b\": 1, \"c\\\\\": {\"d\": [0, {\"e\": 2}]},\n"
                             " \"a\\\"b\": 3}";
    // Positions count the raw characters of the text, backslashes of escapes included, and array
    // elements take their index as a path element.
    const JsonKeyPositions positions = LocateJsonKeys(text);
    ASSERT_FALSE(positions.syntaxError);
    const std::map<JsonPath, TextPosition> expected = {
        {{"a\"b"}, {2, 2}},
        {{"c\\"}, {1, 13}},
        {{"c\\", "d"}, {1, 21}},
        {{"c\\", "d", "1", "e"}, {1, 31}},
    };
    EXPECT_EQ(positions.keys, expected);
    // Nearest walks up to the deepest known prefix, here "c\\" then "d", since the element at
    // index 0 is a number with no keys; "z" has no known prefix at all.
    EXPECT_EQ(positions.Nearest({"c\\", "d", "0", "x"}), (TextPosition{1, 21}));
    EXPECT_EQ(positions.Nearest({"z"}), std::nullopt);
}

TEST(JsonKeyPositionsTest, StopsAtTheBracketThatNestsTooDeep) {
    const std::string text = "{\"a\": [\n  [{\"b\": []}],\n  {\"c\": 1}\n]}";
    // Levels: the object 1, the array 2, then 3, 4 and 5 on the second line.
    EXPECT_FALSE(LocateJsonKeys(text, 5).tooDeep);
    const JsonKeyPositions stopped = LocateJsonKeys(text, 4);
    EXPECT_EQ(stopped.tooDeep, (TextPosition{2, 10}));
    EXPECT_FALSE(stopped.syntaxError);
    // Keys read before the stop are kept; nothing after it is scanned, and stopping is not
    // reported as a syntax error.
    EXPECT_TRUE(stopped.keys.contains(JsonPath{"a", "0", "0", "b"}));
    EXPECT_FALSE(stopped.keys.contains(JsonPath{"a", "1", "c"})) << "read no further";
}

#ifdef _WIN32
TEST(DefaultSettingsPathTest, LiesInTheRoamingApplicationDataFolder) {
    // A user name outside every ANSI code page: "Żółw-配置".
    const std::wstring appData = L"C:\\Users\\\u017B\u00F3\u0142w-\u914D\u7F6E\\AppData\\Roaming";
    // The variable is set from UTF-8 text, so the path must come back whole even for a user name
    // no ANSI code page holds.
    const ScopedEnvironmentVariable environment("APPDATA", Utf8(fs::path(appData)));
    EXPECT_EQ(DefaultSettingsPath(), Utf8(fs::path(appData) / L"Sorvane" / L"settings.json"));
}
#else
// An absolute XDG_CONFIG_HOME is used as given; unset or relative, the path falls back to HOME's
// .config folder.
TEST(DefaultSettingsPathTest, FollowsTheXdgConfigFolderElseTheHomeFolder) {
    const struct {
        std::optional<std::string> xdgConfigHome;
        std::string expected;
    } cases[] = {
        {"/srv/config", "/srv/config/sorvane/settings.json"},
        {std::nullopt, "/home/tester/.config/sorvane/settings.json"},
        {"relative/config", "/home/tester/.config/sorvane/settings.json"},
    };
    const ScopedEnvironmentVariable home("HOME", "/home/tester");
    for (const auto& c : cases) {
        const ScopedEnvironmentVariable xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        EXPECT_EQ(DefaultSettingsPath(), c.expected) << c.xdgConfigHome.value_or("(unset)");
    }
}
#endif

} // namespace
