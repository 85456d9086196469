// The voltage journal read back from its file, and the rules a profile list must keep, in the
// settings and in the settings file.
#include "settings/SettingsFile.h"
#include "settings/VoltageProfileSettings.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "support/WholeFile.h"
#include "voltage/VoltageJournal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The header line of the journal file. Its ten column names match the ten fields every row must
// have. The "header twice" case below appends it after a row to show that a repeated header is
// skipped, not read as a row.
constexpr const char* kHeader =
    "unix_ms,time,source,profile,rail,value,before_volts,after_volts,outcome,board\n";

class JournalFileTest : public testing::Test {
protected:
    // Writes `text` as the whole journal file in the fixture's temporary folder and reads it back
    // through ReadVoltageJournal. Every call reuses the same file name, so each call replaces what
    // the last one wrote.
    std::vector<JournalRow> Read(const std::string& text) {
        WriteWholeFile(folder.Path() / "voltage-journal.csv", text);
        return ReadVoltageJournal(Utf8(folder.Path() / "voltage-journal.csv"));
    }

    TempFolder folder;
};

TEST_F(JournalFileTest, RowsAreReadFieldByField) {
    // Three rows cover the fields. The first has an empty profile and a signed offset as its
    // value. The second ends in CRLF and has no after-voltage, so a trailing carriage return must
    // not end up in the board field. The third leaves the time text, rail, value and both voltages
    // empty.
    const std::vector<JournalRow> rows =
        Read(std::string(kHeader) +
             "1797301605048,2026-12-15T02:26:45.048,sorvanectl,,chipset,+0.03,1.237,1.267,done,"
             "simulated\n"
             "1797301606000,2026-12-15T02:26:46.000,profile,fast,cpu,1.465,1.456,,done,real\r\n"
             "1797301607000,,start,fast,,,,,skipped,real\n");
    // Fields in order: unix milliseconds, source, profile, rail, the value kept as text, the
    // before and after volts as optional doubles (an empty field gives nullopt), the outcome, and
    // a flag that is true only for board "simulated". The second CSV column, the time text, has no
    // field here.
    const std::vector<JournalRow> expected = {
        {1797301605048, "sorvanectl", "", "chipset", "+0.03", 1.237, 1.267, "done", true},
        {1797301606000, "profile", "fast", "cpu", "1.465", 1.456, std::nullopt, "done", false},
        {1797301607000, "start", "fast", "", "", std::nullopt, std::nullopt, "skipped", false},
    };
    EXPECT_EQ(rows, expected);
}

struct JournalTextCase {
    const char* name;
    std::string text;
};

// Whatever else the file holds, the one whole row is read and nothing more.
TEST_F(JournalFileTest, LinesThatAreNoRowsAreLeftOut) {
    // The single valid row. Each case below mixes it with one line that must be dropped, and the
    // loop checks by time and value that this row alone survives. A cut-off last line is dropped
    // even when it has all ten fields.
    const std::string row = "1797301605048,t,menu,,cpu,1.340,1.456,,done,real\n";
    const std::vector<JournalTextCase> cases = {
        {"a half-written last line", row + "1797301606000,t,menu,,cpu,1.3"},
        {"a half-written last row of all ten fields", row + "1797301606000,t,menu,,cpu,1.340,,,do"},
        {"a blank line", "\n" + row + "\n"},
        {"too few fields", "1797301606000,t,menu,,cpu,1.340,,,done\n" + row},
        {"too many fields", "1797301606000,t,menu,,cpu,1.340,,,done,real,x\n" + row},
        {"a time that is no number", "17973016x6000,t,menu,,cpu,1.340,,,done,real\n" + row},
        {"no time", ",t,menu,,cpu,1.340,,,done,real\n" + row},
        {"the header twice", kHeader + row + kHeader},
    };
    // ASSERT_EQ returns from the whole test body, so a wrong count ends all the remaining cases
    // before rows[0] can be read out of range.
    for (const JournalTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<JournalRow> rows = Read(c.text);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].time, 1797301605048);
        EXPECT_EQ(rows[0].value, "1.340");
    }
}

// A path that does not exist and a path that names a directory both give an empty list, the same
// result as an empty journal.
TEST_F(JournalFileTest, AMissingFileHasNoRows) {
    EXPECT_TRUE(ReadVoltageJournal(Utf8(folder.Path() / "none.csv")).empty());
    EXPECT_TRUE(ReadVoltageJournal(Utf8(folder.Path())).empty()) << "a folder";
}

// Two profiles that break no rule, with fields in the order name, cpu, memory, chipset. kFast sets
// an absolute CPU value from the menu and offsets on memory and chipset. kQuiet leaves every rail
// at default.
const VoltageProfile kFast{"fast", "1.465", "+0.03", "+0.06"};
const VoltageProfile kQuiet{"quiet", "default", "default", "default"};

// `start` is the apply-at-start setting as {enabled, profile name, run seconds}.
struct ProfileRuleCase {
    const char* name;
    std::vector<VoltageProfile> profiles;
    StartProfileSettings start;
    std::vector<std::string> keys; // of the errors, in order
};

// 33 bytes, one past the 32 that the pair of name-length cases below shows is allowed.
TEST(VoltageProfileRules, EachBreachNamesItsKey) {
    const std::string longName(33, 'x');
    // The CPU rail takes only listed absolute values: 1.350 lies between 1.340 and 1.365 and is
    // refused. Memory and chipset take only offsets, and an empty value is refused. Names must be
    // non-empty and unique, without a dot or a control character, and at most 32 bytes. The start
    // profile must exist only while start is enabled. Run seconds of 9 and 86401 are refused even
    // while disabled; 10 and 300 pass. Each error key is "profiles." plus the name as given, or
    // "apply_at_start." plus the field.
    const std::vector<ProfileRuleCase> cases = {
        {"kept", {kFast, kQuiet}, {true, "quiet", 10}, {}},
        {"a CPU value between the menu's",
         {{"a", "1.350", "default", "default"}},
         {},
         {"profiles.a.cpu"}},
        {"an offset on the CPU", {{"a", "+0.03", "default", "default"}}, {}, {"profiles.a.cpu"}},
        {"a CPU value on memory",
         {{"a", "default", "1.340", "default"}},
         {},
         {"profiles.a.memory"}},
        {"no chipset value", {{"a", "default", "default", ""}}, {}, {"profiles.a.chipset"}},
        {"an empty name", {{"", "default", "default", "default"}}, {}, {"profiles."}},
        {"a name with a dot", {{"a.b", "default", "default", "default"}}, {}, {"profiles.a.b"}},
        {"a name of 33 bytes",
         {{longName, "default", "default", "default"}},
         {},
         {"profiles." + longName}},
        {"a name of 32 bytes", {{longName.substr(1), "default", "default", "default"}}, {}, {}},
        {"a control character", {{"a\tb", "default", "default", "default"}}, {}, {"profiles.a\tb"}},
        {"one name twice",
         {kFast, kQuiet, {"fast", "1.540", "default", "default"}},
         {},
         {"profiles.fast"}},
        {"the start's profile missing", {kFast}, {true, "quiet", 300}, {"apply_at_start.profile"}},
        {"the start's profile missing while off", {kFast}, {false, "quiet", 300}, {}},
        {"a run time too short", {kFast}, {false, "fast", 9}, {"apply_at_start.run_seconds"}},
        {"a run time too long", {kFast}, {false, "fast", 86401}, {"apply_at_start.run_seconds"}},
    };
    for (const ProfileRuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        settings.profiles = c.profiles;
        settings.startProfile = c.start;
        std::vector<std::string> keys;
        // Besides its key, every error must carry a non-empty reason.
        for (const SettingsError& error : ValidateVoltageProfiles(settings)) {
            keys.push_back(error.key);
            EXPECT_FALSE(error.reason.empty());
        }
        EXPECT_EQ(keys, c.keys);
    }
}

struct ProfileFileCase {
    const char* name;
    const char* profile; // the JSON of profile "b", beside a good profile "a"
    std::vector<std::string> keys;
};

// A profile that breaks a rule in the file is left out with an error naming its key; the good
// one beside it is read.
TEST(VoltageProfileRules, ABadProfileInTheFileIsLeftOutAndNamed) {
    // Profile "a" is always good, and "b" comes from the case. A misspelt rail yields two errors:
    // one for the unknown key and one for the rail now missing. A JSON number where text is
    // expected is refused, as is 1.600, which lies above the menu's top of 1.540.
    const std::vector<ProfileFileCase> cases = {
        {"good", R"({"cpu": "1.540", "memory": "+0.06", "chipset": "default"})", {}},
        {"an unknown rail",
         R"({"cpu": "1.540", "memory": "+0.06", "chipset": "default", "gpu": "default"})",
         {"profiles.b.gpu"}},
        {"a rail misspelt",
         R"({"cpu": "1.540", "mem": "+0.06", "chipset": "default"})",
         {"profiles.b.mem", "profiles.b.memory"}},
        {"a number for a value",
         R"({"cpu": 1.54, "memory": "+0.06", "chipset": "default"})",
         {"profiles.b.cpu"}},
        {"a value the board does not take",
         R"({"cpu": "1.600", "memory": "+0.06", "chipset": "default"})",
         {"profiles.b.cpu"}},
        {"no object", R"("1.540")", {"profiles.b"}},
    };
    for (const ProfileFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        WriteWholeFile(folder.Path() / "settings.json",
                       std::string(R"({"profiles": {"a": {"cpu": "1.465", "memory": "+0.03", )"
                                   R"("chipset": "+0.06"}, "b": )") +
                           c.profile + "}}");
        SettingsFile file(Utf8(folder.Path() / "settings.json"));
        std::vector<std::string> keys;
        for (const SettingsError& error : file.Load()) {
            keys.push_back(error.key);
        }
        EXPECT_EQ(keys, c.keys);
        // Both profiles are read when "b" has no error, and only "a" when it has one. "a" stays
        // first, so file order is kept.
        const std::size_t read = c.keys.empty() ? 2 : 1;
        ASSERT_EQ(file.Values().profiles.size(), read);
        EXPECT_EQ(file.Values().profiles[0], (VoltageProfile{"a", "1.465", "+0.03", "+0.06"}));
    }
}

// The settings' profiles and apply-at-start go into the file with a save, and come back as they
// were; a save that breaks a rule writes nothing.
TEST(VoltageProfileRules, ProfilesAreSavedAndReadBack) {
    TempFolder folder;
    const std::string path = Utf8(folder.Path() / "settings.json");
    // Besides profiles, the file holds a guard section and a key "mine" that the settings do not
    // model. Load must raise no error for either. After the save, the "mine" text must still be in
    // the file, so a save keeps keys it does not know.
    WriteWholeFile(PathOf(path), R"({"guard": {"enabled": true}, "mine": 1})");
    SettingsFile file(path);
    ASSERT_TRUE(file.Load().empty());
    Settings settings = file.Values();
    settings.profiles = {kFast, kQuiet};
    // A fractional 42.5 run seconds must come back unchanged through the file.
    settings.startProfile = {true, "quiet", 42.5};
    ASSERT_TRUE(file.Save(settings).empty());

    // A new SettingsFile on the same path must load values equal to everything that was saved.
    SettingsFile reread(path);
    EXPECT_TRUE(reread.Load().empty());
    EXPECT_EQ(reread.Values(), settings);
    EXPECT_NE(ReadWholeFile(PathOf(path)).find(R"("mine": 1)"), std::string::npos);

    Settings broken = settings;
    // Adding kFast again duplicates a name, so Save returns errors and the file's bytes must stay
    // as they were.
    broken.profiles.push_back(kFast);
    const std::string before = ReadWholeFile(PathOf(path));
    EXPECT_FALSE(file.Save(broken).empty());
    EXPECT_EQ(ReadWholeFile(PathOf(path)), before);
}

} // namespace
