/*
 * Checks how daily log file names map to day numbers, and how a LogRetention keeping some number
 * of days prunes a log folder as days are observed. The fixture gives each test a fresh "log"
 * folder under a temporary root. It makes files by name, lists what is left, and builds retentions
 * that report problems into `told` and delete through a replaceable remove function. Each test
 * makes files first, then calls Observe with day strings in order. It compares the names returned,
 * oldest first, with what is left in the folder and with what was told.
 */
#include "log/LogRetention.h"
#include "log/DailyLogFile.h"

#include "support/TempFolder.h"
#include "support/Utf8Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

class LogRetentionTest : public ::testing::Test {
protected:
    LogRetentionTest() { fs::create_directories(directory); }

    // The content does not matter to retention. An existing file is truncated and rewritten, so a
    // case can make the same names again after an earlier case deleted some of them.
    void Make(const std::string& name) { std::ofstream(directory / name) << "x\r\n"; }

    // The plain files and folders left in the log's folder.
    std::set<std::string> Left() const {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
            // Only names are collected, so a symbolic link is listed by its own name and its
            // target is not looked at.
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // The callback captures the fixture, so a retention must not outlive its test. RemoveFile is
    // the default deletion, replaced where a test refuses one file.
    LogRetention Retention(int keepDays, LogRetention::Remove remove = RemoveFile) {
        return LogRetention(
            Utf8(directory), keepDays, [this](const std::string& text) { told.push_back(text); },
            remove);
    }

    // Declared before `directory`, whose initialiser reads this root's path. Swapping the two
    // would read the root before it is constructed.
    TempFolder m_root;
    fs::path directory = m_root.Path() / "log";
    // Every message the retentions pass to their callback, in order. The tests expect it to stay
    // empty unless a deletion or the folder listing fails.
    Names told;
};

// Day numbers from the calendar's own count: 1970-01-01 is day 0, 2000-03-01 is 11017, a leap
// century's 29 February exists and a plain century's does not.
TEST(DailyLogFileTest, OnlyTheExactNameOfARealDayIsADailyFile) {
    // A name and the day number expected for it, with nullopt where the name is not a daily file.
    struct Case {
        const char* name;
        std::optional<long> day;
    };
    // The rejected names cover impossible dates (1900 is a plain century, 2027 has no leap day,
    // April has 30 days, months 00 and 13), a one-digit month, missing dashes, a suffix or
    // upper-case extension, a different or longer prefix, and non-digits including a sign.
    const Case cases[] = {
        {"sorvane-1970-01-01.csv", 0},
        {"sorvane-2000-02-29.csv", 11016},
        {"sorvane-2000-03-01.csv", 11017},
        {"sorvane-2028-02-29.csv", 21243},
        {"sorvane-2028-03-01.csv", 21244},
        {"sorvane-1900-02-29.csv", std::nullopt},
        {"sorvane-2027-02-29.csv", std::nullopt},
        {"sorvane-2028-04-31.csv", std::nullopt},
        {"sorvane-2028-13-01.csv", std::nullopt},
        {"sorvane-2028-00-10.csv", std::nullopt},
        {"sorvane-2028-1-01.csv", std::nullopt},
        {"sorvane-20280101.csv", std::nullopt},
        {"sorvane-2028-01-01.csv.bak", std::nullopt},
        {"sorvane-2028-01-01.CSV", std::nullopt},
        {"Sorvane-2028-01-01.csv", std::nullopt},
        {"xsorvane-2028-01-01.csv", std::nullopt},
        {"sorvane-2028-01-0a.csv", std::nullopt},
        {"sorvane-+028-01-01.csv", std::nullopt},
    };
    for (const Case& c : cases) {
        // Streaming the name labels whichever case fails.
        EXPECT_EQ(DayOfDailyLogFile(c.name), c.day) << c.name;
    }
    // Builds the name from a day string, the reverse of the parse above for a valid day.
    EXPECT_EQ(DailyLogFileName("2028-02-29"), "sorvane-2028-02-29.csv");
}

// Seven days kept on 2028-03-01: that day and the six before it, across the leap day.
TEST_F(LogRetentionTest, DeletesOnlyItsOwnDailyFilesOlderThanTheDaysKeptOldestFirst) {
    // Seven days kept on 2028-03-01 reach back to 2028-02-24, counting 29 February, so 2028-02-23
    // is the newest file that goes.
    const Names old = {"sorvane-1999-12-31.csv", "sorvane-2027-12-31.csv",
                       "sorvane-2028-02-23.csv"};
    // 2028-03-02 lies after the observed day and stays, like the days inside the window.
    const Names kept = {"sorvane-2028-02-24.csv", "sorvane-2028-02-29.csv",
                        "sorvane-2028-03-01.csv", "sorvane-2028-03-02.csv"};
    // Names that only resemble daily files, including the non-existent 2021-02-29, must survive.
    const Names others = {"sorvane-2020-01-01.csv.bak",
                          "sorvane-2020-01-01.CSV",
                          "Sorvane-2020-01-05.csv",
                          "xsorvane-2020-01-01.csv",
                          "sorvane-2020-1-01.csv",
                          "sorvane-2021-02-29.csv",
                          "notes.txt"};
    for (const auto* names : {&old, &kept, &others}) {
        for (const std::string& name : *names) {
            Make(name);
        }
    }
    // A folder of the pattern with a file in it, and links of the pattern to a file and a
    // folder outside.
    fs::create_directory(directory / "sorvane-2020-01-02.csv");
    // The file inside shows the pattern-named folder is neither removed nor emptied.
    std::ofstream(directory / "sorvane-2020-01-02.csv" / "inside.csv") << "x";
    std::ofstream(m_root.Path() / "target.csv") << "x";
    // Link creation can fail where the platform refuses symbolic links. The error code keeps that
    // from throwing, and the loop below expects only the links that were made.
    std::error_code linkError;
    fs::create_symlink(m_root.Path() / "target.csv", directory / "sorvane-2020-01-03.csv",
                       linkError);
    fs::create_directory_symlink(directory / "sorvane-2020-01-02.csv",
                                 directory / "sorvane-2020-01-04.csv", linkError);
    std::set<std::string> expected = {kept.begin(), kept.end()};
    expected.insert(others.begin(), others.end());
    expected.insert("sorvane-2020-01-02.csv");
    for (const char* link : {"sorvane-2020-01-03.csv", "sorvane-2020-01-04.csv"}) {
        if (fs::is_symlink(fs::symlink_status(directory / link))) {
            expected.insert(link);
        }
    }

    LogRetention retention = Retention(7);
    // Observe returns the names it deleted, oldest first.
    EXPECT_EQ(retention.Observe("2028-03-01"), old);
    EXPECT_EQ(Left(), expected);
    EXPECT_TRUE(fs::exists(m_root.Path() / "target.csv"));
    EXPECT_TRUE(fs::exists(directory / "sorvane-2020-01-02.csv" / "inside.csv"));
    // Skipping the folder and the links is not a failure, so nothing is told.
    EXPECT_TRUE(told.empty());

    // Observing the same day again deletes nothing, not even this newly made old file. 2028-03-02
    // follows it, so the window moves to 2028-02-25 and both 02-20 and 02-24 go.
    Make("sorvane-2028-02-20.csv");
    EXPECT_EQ(retention.Observe("2028-03-01"), Names{}) << "only at a change of day";
    EXPECT_EQ(retention.Observe("2028-03-02"),
              (Names{"sorvane-2028-02-20.csv", "sorvane-2028-02-24.csv"}));
}

TEST_F(LogRetentionTest, KeepsTheDaysAskedForAndEverythingWithNone) {
    struct Case {
        int keepDays;
        Names deleted;
    };
    // Files for 28 and 29 February and 1 March, observed on 2028-03-01. 0 keeps everything, 1
    // keeps only 1 March, 2 adds 29 February, and 3 or more covers all three.
    const Case cases[] = {
        {0, {}},
        {1, {"sorvane-2028-02-28.csv", "sorvane-2028-02-29.csv"}},
        {2, {"sorvane-2028-02-28.csv"}},
        {3, {}},
        {3650, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keepDays);
        for (const char* name :
             {"sorvane-2028-02-28.csv", "sorvane-2028-02-29.csv", "sorvane-2028-03-01.csv"}) {
            Make(name);
        }
        // A fresh retention in each case, so each Observe here is a start of the log.
        EXPECT_EQ(Retention(c.keepDays).Observe("2028-03-01"), c.deleted);
    }
}

// Keeping 3 days. Each case starts a retention (a start of the log) in a folder holding `made`,
// then the log comes to `days` one after the other; `deleted` is what each of them deletes.
TEST_F(LogRetentionTest, OnlyADayFollowingTheLastDayWrittenMovesTheDaysKeptOn) {
    struct Case {
        const char* what;
        Names made;
        std::vector<const char*> days;
        std::vector<Names> deleted;
    };
    const Names week = {"sorvane-2028-02-26.csv", "sorvane-2028-02-27.csv",
                        "sorvane-2028-02-28.csv", "sorvane-2028-02-29.csv",
                        "sorvane-2028-03-01.csv"};
    Names weekAndAhead = week;
    weekAndAhead.push_back("sorvane-2028-03-31.csv");
    // With 3 days kept and a start on 2028-03-01, the newest earlier file is the day before, so 28
    // February to 1 March stay. A jump ahead or back moves nothing until the next day follows it:
    // 2028-04-01 after 2028-03-31 keeps only 03-30 to 04-01. A start after days off measures from
    // the newest earlier file, 2028-02-26, so only 2028-02-23 ages out.
    const Case cases[] = {
        {"the day after, at a start and at midnight",
         week,
         {"2028-03-01", "2028-03-02"},
         {{"sorvane-2028-02-26.csv", "sorvane-2028-02-27.csv"}, {"sorvane-2028-02-28.csv"}}},
        {"the clock set 30 days ahead, then its next midnight",
         week,
         {"2028-03-01", "2028-03-31", "2028-04-01"},
         {{"sorvane-2028-02-26.csv", "sorvane-2028-02-27.csv"},
          {},
          {"sorvane-2028-02-28.csv", "sorvane-2028-02-29.csv", "sorvane-2028-03-01.csv"}}},
        {"the clock set back three days, then its next midnight",
         week,
         {"2028-03-01", "2028-02-27", "2028-02-28"},
         {{"sorvane-2028-02-26.csv", "sorvane-2028-02-27.csv"}, {}, {}}},
        {"a start with the clock 30 days ahead: only what had aged out by the last day written",
         week,
         {"2028-03-31"},
         {{"sorvane-2028-02-26.csv", "sorvane-2028-02-27.csv"}}},
        {"a start again on the day set ahead, whose file is there",
         weekAndAhead,
         {"2028-03-31"},
         {{"sorvane-2028-02-26.csv", "sorvane-2028-02-27.csv"}}},
        {"a start after two days off, then the next day",
         {"sorvane-2028-02-23.csv", "sorvane-2028-02-24.csv", "sorvane-2028-02-25.csv",
          "sorvane-2028-02-26.csv"},
         {"2028-02-29", "2028-03-01"},
         {{"sorvane-2028-02-23.csv"},
          {"sorvane-2028-02-24.csv", "sorvane-2028-02-25.csv", "sorvane-2028-02-26.csv"}}},
        {"a start on a day before every file", week, {"2028-02-20"}, {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, since earlier cases leave and delete files.
        fs::remove_all(directory);
        fs::create_directories(directory);
        for (const std::string& name : c.made) {
            Make(name);
        }
        LogRetention retention = Retention(3);
        for (std::size_t i = 0; i < c.days.size(); ++i) {
            // at() throws when a case lists fewer results than days, instead of reading past the
            // end.
            EXPECT_EQ(retention.Observe(c.days[i]), c.deleted.at(i)) << c.days[i];
        }
        // `told` accumulates over all cases, so an empty list means no case told anything.
        EXPECT_TRUE(told.empty());
    }
}

// Refuses the 2028-02-29 file with permission_denied and deletes every other path through
// RemoveFile, so exactly one deletion fails.
std::error_code RefuseTheLeapDay(const std::string& path) {
    if (path.ends_with("sorvane-2028-02-29.csv")) {
        return std::make_error_code(std::errc::permission_denied);
    }
    return RemoveFile(path);
}

// The refused file is told once and tried again at each change of day; the others go.
TEST_F(LogRetentionTest, AFileThatCannotBeDeletedIsToldOnce) {
    for (const char* name : {"sorvane-2028-02-28.csv", "sorvane-2028-02-29.csv"}) {
        Make(name);
    }
    // Keeping one day on 2028-03-01 puts both files out of the window.
    LogRetention retention = Retention(1, RefuseTheLeapDay);
    EXPECT_EQ(retention.Observe("2028-03-01"), Names{"sorvane-2028-02-28.csv"});
    // Later days return nothing: the refused file never counts as deleted, and no second message
    // is told.
    EXPECT_EQ(retention.Observe("2028-03-02"), Names{});
    EXPECT_EQ(retention.Observe("2028-03-03"), Names{});
    ASSERT_EQ(told.size(), 1u);
    // The message names the full path and the error's own text.
    EXPECT_NE(told[0].find(Utf8(directory / "sorvane-2028-02-29.csv")), std::string::npos)
        << told[0];
    EXPECT_NE(told[0].find(std::make_error_code(std::errc::permission_denied).message()),
              std::string::npos)
        << told[0];
    EXPECT_EQ(Left(), std::set<std::string>{"sorvane-2028-02-29.csv"});
}

// A plain file where the folder should be: told at the first change of day, not again.
TEST_F(LogRetentionTest, AFolderThatCannotBeReadIsToldOnce) {
    // Putting a plain file where the folder should be makes listing fail with not_a_directory.
    fs::remove(directory);
    std::ofstream(directory) << "x";
    LogRetention retention = Retention(1);
    EXPECT_EQ(retention.Observe("2028-03-01"), Names{});
    EXPECT_EQ(retention.Observe("2028-03-02"), Names{});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(Utf8(directory)), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(std::make_error_code(std::errc::not_a_directory).message()),
              std::string::npos)
        << told[0];
}

TEST_F(LogRetentionTest, AFolderThatCannotBeReadIsLeftAlone) {
    // A folder that does not exist has nothing to prune: nothing is deleted and nothing is told.
    fs::remove(directory);
    EXPECT_EQ(Retention(1).Observe("2028-03-01"), Names{});
    EXPECT_TRUE(told.empty());
}

} // namespace
