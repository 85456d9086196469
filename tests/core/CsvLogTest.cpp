/*
 * Tests the CSV day log and its row and field formatting. Each local day gets its own file, which
 * starts with a row of sensor ids and a row of names, and every line ends in CRLF. The fixture
 * pins the time zone to UTC and points the log at a two-level folder with a non-ASCII name that
 * does not exist yet. The cases cover which ticks get logged, cutting back unfinished or partly
 * written lines, failures that clear up again and the gap row left behind, links and FIFOs at a
 * day's name, and keeping a number of days. The Unix cases bring on faults by lowering resource
 * limits.
 */
#include "log/CsvLog.h"
#include "log/CsvFormat.h"
#include "platform/FileKindError.h"

#include "support/CommaDecimalLocale.h"
#include "support/ScopedTimeZone.h"
#include "support/SteadyReadings.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/finder.hpp>
#include <boost/algorithm/string/split.hpp>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using Fields = std::vector<std::string>;

// Millisecond times: a morning instant, and two instants half a second before and half a second
// after the following UTC midnight.
constexpr TimeMs kMorning = 1797240665250;        // 2026-12-14T09:31:05.250Z
constexpr TimeMs kBeforeMidnight = 1797292799500; // 2026-12-14T23:59:59.500Z
constexpr TimeMs kAfterMidnight = 1797292800500;  // 2026-12-15T00:00:00.500Z
constexpr TimeMs kDayMs = 86400000;

// The first field is empty because it sits over the time column; the other eight follow the sensor
// order of every row.
const Fields kIdFields = {"",
                          "/lpc/sorvane/temperature/0",
                          "/lpc/sorvane/temperature/1",
                          "/lpc/sorvane/voltage/0",
                          "/lpc/sorvane/voltage/1",
                          "/lpc/sorvane/voltage/2",
                          "/lpc/sorvane/voltage/3",
                          "/lpc/sorvane/fan/0",
                          "/lpc/sorvane/fan/1"};

// The literal is split after the escape because a C written straight after \xB0 would be read as
// one more hex digit of that escape.
const Fields kNameFields = {"Time",
                            "CPU Temperature (\xC2\xB0"
                            "C)",
                            "System Temperature (\xC2\xB0"
                            "C)",
                            "CPU Voltage (V)",
                            "Memory Voltage (V)",
                            "12V Voltage (V)",
                            "Chipset Voltage (V)",
                            "CPU Fan (RPM)",
                            "System Fan (RPM)"};

// The text's lines, each of which must end in CRLF.
std::vector<std::string> Lines(const std::string& text) {
    // Splitting on CRLF leaves an empty last piece when the text ends in a line end, so any other
    // last piece is text without one. Empty text yields no lines.
    std::vector<std::string> lines;
    boost::algorithm::iter_split(lines, text, boost::algorithm::first_finder("\r\n"));
    EXPECT_EQ(lines.back(), "") << "text after the last line end";
    lines.pop_back();
    for (const std::string& line : lines) {
        // A CR or LF left inside a piece is a line end other than CRLF.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
    return lines;
}

Fields Split(const std::string& line) {
    Fields fields;
    // This splits on every comma and ignores quotes, which is enough here because the logged
    // fields hold no commas.
    boost::algorithm::split(fields, line, boost::algorithm::is_any_of(","));
    return fields;
}

void ExpectHeaders(const std::vector<std::string>& lines) {
    // An ASSERT failure here returns only from this helper; the calling test goes on.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Split(lines[0]), kIdFields);
    EXPECT_EQ(Split(lines[1]), kNameFields);
}

class CsvLogTest : public ::testing::Test {
protected:
    fs::path DayFile(const std::string& day) const {
        return directory / ("sorvane-" + day + ".csv");
    }

    std::vector<std::string> DayLines(const std::string& day) const {
        return Lines(ReadWholeFile(DayFile(day)));
    }

    // The first field of each row after the headers.
    Fields RowTimes(const std::string& day) const {
        const std::vector<std::string> lines = DayLines(day);
        Fields times;
        // Starts at 2 to skip the id and name rows.
        for (std::size_t i = 2; i < lines.size(); ++i) {
            times.push_back(Split(lines[i]).front());
        }
        return times;
    }

    // Under UTC the local day equals the UTC day, unless a case sets its own zone.
    ScopedTimeZone m_zone{"UTC0"};
    TempFolder m_folder;
    // The log's top folder; cases that need a fresh start remove it.
    fs::path m_root = m_folder.Path() / fs::path(u8"\u65E5\u5FD7");
    // Not there yet, two levels deep, with a non-ASCII name.
    fs::path directory = m_root / "csv";
};

struct HeaderCase {
    const char* what;
    bool emptyFileFirst;
};

TEST_F(CsvLogTest, NewOrEmptyFileStartsWithIdAndNameRows) {
    // The log must make both folder levels itself. An existing file of zero length must still get
    // both header rows, and exactly one data row must follow them.
    for (const HeaderCase& c :
         {HeaderCase{"no directory", false}, HeaderCase{"empty file", true}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_root);
        if (c.emptyFileFirst) {
            fs::create_directories(directory);
            // The temporary stream creates the empty file and closes it at the end of the
            // statement.
            std::ofstream{DayFile("2026-12-14")};
        }
        CsvLog log(Utf8(directory), 1);
        ASSERT_TRUE(log.Append(SteadyReadings(kMorning))) << log.Error();

        const std::vector<std::string> lines = DayLines("2026-12-14");
        ExpectHeaders(lines);
        EXPECT_EQ(lines.size(), 3u);
    }
}

struct RowCase {
    const char* what;
    Readings readings;
    Fields fields;
};

// The first argument is written as the time field unchanged. Volts are rounded to three decimals,
// so 1.4716 becomes 1.472 and 11.9996 becomes 12.000. A missing chipset value and a fan with
// NoReading leave an empty field, while a stopped fan writes 0.
TEST(CsvRowTest, FieldsFollowTheSensorOrderWithPointDecimalsWhateverTheLocale) {
    using State = FanReading::State;
    const RowCase cases[] = {
        {"all known, one fan stopped",
         {0, 45, 31, 1.472, 2.64, 12.1, 1.5, {State::Running, 3245}, {State::Stopped, 0}},
         {"T", "45", "31", "1.472", "2.640", "12.100", "1.500", "3245", "0"}},
        {"rounded to millivolts; unknown chipset and fan empty",
         {0,
          60,
          29,
          1.4716,
          2.6384,
          11.9996,
          std::nullopt,
          {State::NoReading, 0},
          {State::Running, 1500}},
         {"T", "60", "29", "1.472", "2.638", "12.000", "", "", "1500"}},
        {"zeros are values, not unknowns",
         {0, 0, 0, 0, 0, 0, 0.0, {State::Stopped, 0}, {State::Stopped, 0}},
         {"T", "0", "0", "0.000", "0.000", "0.000", "0.000", "0", "0"}},
    };
    // Under a comma-decimal locale, a locale-aware formatter would write 1,472 and split the row
    // into extra fields.
    ScopedCommaDecimalLocale commaLocale;
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> lines = Lines(CsvRow("T", c.readings));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(Split(lines[0]), c.fields);
    }
}

// A spreadsheet takes a cell starting with one of these as a formula.
TEST(CsvRowTest, OnlyNumbersStartWithAFormulaCharacter) {
    Readings negative = SteadyReadings(kMorning);
    // -0.022 is written as "-0.022", which is the field the loop below has to accept as a number.
    negative.memoryVolts = -0.022; // the memory input reading 0
    const std::string text = CsvHeaderRows() + CsvRow(negative);
    for (const std::string& line : Lines(text)) {
        for (const std::string& field : Split(line)) {
            if (!field.empty() && std::string_view("=+-@").find(field[0]) != std::string::npos) {
                std::istringstream number(field);
                number.imbue(std::locale::classic());
                double value = 0;
                // The field must parse in full as a number in the classic locale; anything else
                // starting with one of these characters fails the test.
                EXPECT_TRUE((number >> value) && number.eof()) << field;
            }
        }
    }
}

// Fields holding a comma, a quote, a CR or an LF are put in quotes, with inner quotes doubled.
// Empty fields stay bare. The "x," prefix shows the field is appended to the line and does not
// replace it.
TEST(CsvFieldTest, QuotesOnlyFieldsHoldingSeparatorsQuotesOrLineBreaks) {
    const struct {
        const char* field;
        const char* written;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"new\nline", "\"new\nline\""},
        {"lone\rreturn", "\"lone\rreturn\""},
    };
    for (const auto& c : cases) {
        std::string line = "x,";
        AppendCsvField(line, c.field);
        EXPECT_EQ(line, std::string("x,") + c.written) << c.field;
    }
}

struct LocalTimeCase {
    const char* zone;
    TimeMs time;
    const char* day;
    const char* timestamp;
};

// Zone strings follow the POSIX TZ form, where CST-8 lies eight hours east of UTC. kBeforeMidnight
// therefore falls on the next day's file there, and kAfterMidnight in EST5 falls back on the
// earlier day. kMorning - 245 shows milliseconds padded to three digits: .005.
TEST_F(CsvLogTest, RowTimeAndFileDayAreLocal) {
    const LocalTimeCase cases[] = {
        {"UTC0", kMorning, "2026-12-14", "2026-12-14T09:31:05.250"},
        {"UTC0", kMorning - 245, "2026-12-14", "2026-12-14T09:31:05.005"},
        {"CST-8", kMorning, "2026-12-14", "2026-12-14T17:31:05.250"},
        {"CST-8", kBeforeMidnight, "2026-12-15", "2026-12-15T07:59:59.500"},
        {"EST5", kAfterMidnight, "2026-12-14", "2026-12-14T19:00:00.500"},
    };
    for (const LocalTimeCase& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.timestamp);
        fs::remove_all(m_root);
        // Set before the log is made, and restored at the end of each iteration.
        ScopedTimeZone zone(c.zone);
        CsvLog log(Utf8(directory), 1);
        ASSERT_TRUE(log.Append(SteadyReadings(c.time))) << log.Error();
        EXPECT_EQ(RowTimes(c.day), Fields{c.timestamp});
    }
}

// The two rows straddle midnight under UTC, so each day file gets its own header rows and a single
// row.
TEST_F(CsvLogTest, NewLocalDayStartsNewFileWithHeaders) {
    CsvLog log(Utf8(directory), 1);
    ASSERT_TRUE(log.Append(SteadyReadings(kBeforeMidnight)));
    ASSERT_TRUE(log.Append(SteadyReadings(kAfterMidnight)));

    for (const char* day : {"2026-12-14", "2026-12-15"}) {
        SCOPED_TRACE(day);
        ExpectHeaders(DayLines(day));
    }
    EXPECT_EQ(RowTimes("2026-12-14"), Fields{"2026-12-14T23:59:59.500"});
    EXPECT_EQ(RowTimes("2026-12-15"), Fields{"2026-12-15T00:00:00.500"});
}

TEST_F(CsvLogTest, RestartAppendsRowsWithoutSecondHeader) {
    {
        CsvLog first(Utf8(directory), 1);
        ASSERT_TRUE(first.Append(SteadyReadings(kMorning)));
        ASSERT_TRUE(first.Append(SteadyReadings(kMorning + 1000)));
    }
    // The second log finds the header rows already in the file and adds only its row.
    CsvLog second(Utf8(directory), 1);
    ASSERT_TRUE(second.Append(SteadyReadings(kMorning + 5000)));

    ExpectHeaders(DayLines("2026-12-14"));
    EXPECT_EQ(RowTimes("2026-12-14"), (Fields{"2026-12-14T09:31:05.250", "2026-12-14T09:31:06.250",
                                              "2026-12-14T09:31:10.250"}));
}

// Whatever a crash left of a row, the next row starts on a line of its own.
TEST_F(CsvLogTest, AnUnfinishedLastLineIsCutBack) {
    const struct {
        const char* what;
        bool wholeRowFirst;
        std::string leftOver;
    } cases[] = {
        {"part of a row", true, "2026-12-14T09:31:06.250,4"},
        {"a row without its line feed", true, "2026-12-14T09:31:06.250,40,35,1.456,2.602,12.1\r"},
        {"part of the header", false, ",/lpc/sorvane/temp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_root);
        if (c.wholeRowFirst) {
            CsvLog first(Utf8(directory), 1);
            ASSERT_TRUE(first.Append(SteadyReadings(kMorning)));
        } else {
            fs::create_directories(directory);
        }
        // Binary mode keeps the lone \r from being changed on the way to disk.
        std::ofstream(DayFile("2026-12-14"), std::ios::binary | std::ios::app) << c.leftOver;

        CsvLog log(Utf8(directory), 1);
        ASSERT_TRUE(log.Append(SteadyReadings(kMorning + 5000))) << log.Error();
        const std::vector<std::string> lines = DayLines("2026-12-14");
        ExpectHeaders(lines);
        Fields expected = {"2026-12-14T09:31:10.250"};
        if (c.wholeRowFirst) {
            expected.insert(expected.begin(), "2026-12-14T09:31:05.250");
        }
        EXPECT_EQ(RowTimes("2026-12-14"), expected);
        for (std::size_t i = 2; i < lines.size(); ++i) {
            // Every kept row has the full nine fields, which shows no row was joined onto a
            // fragment.
            EXPECT_EQ(Split(lines[i]).size(), kNameFields.size()) << lines[i];
        }
    }
}

struct IntervalCase {
    const char* what;
    double intervalSeconds;
    // Offsets from kMorning. SteadyReadings puts each tick's index in as the CPU temperature, so
    // column 1 tells which ticks were logged.
    std::vector<TimeMs> ticks; // after kMorning
    Fields logged;             // the ticks' indices, logged as CPU temperature
    TimeMs tickInterval = 500;
};

// At 1 s on 500 ms ticks, indices 0, 2, 4 and 6 are logged. At 997 ms on 1 s ticks a tick is
// logged although it comes 3 ms early. When the clock is set back, tick 2 at 400 ms is logged
// after the tick at 1000 ms. The next one logged is 4, at 1400 ms, a second after the 400 ms tick,
// while 900 ms is skipped.
TEST_F(CsvLogTest, LogsFirstTickThenTheTickNearestToAnIntervalAfterTheLastOneDue) {
    const IntervalCase cases[] = {
        {"1 s on 500 ms ticks", 1, {0, 500, 1000, 1500, 2000, 2500, 3000}, {"0", "2", "4", "6"}},
        {"2.5 s",
         2.5,
         {0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000},
         {"0", "5", "10"}},
        {"0.5 s logs every tick", 0.5, {0, 500, 1000, 1500}, {"0", "1", "2", "3"}},
        {"late and early ticks", 1, {0, 510, 990, 1500, 2010, 2490, 3000}, {"0", "2", "4", "6"}},
        {"1 s on 1 s ticks a few ms early or late logs every tick",
         1,
         {0, 997, 2003, 2998, 4001},
         {"0", "1", "2", "3", "4"},
         1000},
        {"clock set back", 1, {0, 1000, 400, 900, 1400}, {"0", "1", "2", "4"}},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_root);
        // The third argument is the tick interval, 500 ms unless a case sets another.
        CsvLog log(Utf8(directory), c.intervalSeconds, c.tickInterval);
        for (std::size_t i = 0; i < c.ticks.size(); ++i) {
            ASSERT_TRUE(log.Append(SteadyReadings(kMorning + c.ticks[i], static_cast<int>(i))));
        }
        const std::vector<std::string> lines = DayLines("2026-12-14");
        Fields logged;
        for (std::size_t i = 2; i < lines.size(); ++i) {
            logged.push_back(Split(lines[i]).at(1));
        }
        EXPECT_EQ(logged, c.logged);
    }
}

// The error text must name the day file it failed on.
void ExpectFailingAt(const CsvLog& log, const std::string& fileName) {
    EXPECT_TRUE(log.Failing());
    EXPECT_NE(log.Error().find(fileName), std::string::npos) << log.Error();
}

// Something that keeps the day file from being opened for a while.
struct TransientFault {
    const char* what;
    std::function<void(const fs::path& file)> begin;
    std::function<void(const fs::path& file)> end;
};

std::vector<TransientFault> TransientFaults() {
    // Moves the day file aside and makes a folder at its name. The end step removes that empty
    // folder and moves the file back.
    std::vector<TransientFault> faults{
        {"a folder in the day file's place",
         [](const fs::path& file) {
             fs::rename(file, fs::path(file) += ".away");
             fs::create_directory(file);
         },
         [](const fs::path& file) {
             fs::remove(file);
             fs::rename(fs::path(file) += ".away", file);
         }},
    };
#ifndef _WIN32
    // The open-file limit at the lowest free descriptor: the next open fails with EMFILE.
    static rlimit previous{};
    faults.push_back({"no file descriptor left",
                      [](const fs::path&) {
                          getrlimit(RLIMIT_NOFILE, &previous);
                          // dup returns the lowest free descriptor. With the soft limit set to
                          // that number, no free descriptor lies below the limit.
                          const int lowestFree = dup(0);
                          close(lowestFree);
                          rlimit limit = previous;
                          limit.rlim_cur = static_cast<rlim_t>(lowestFree);
                          setrlimit(RLIMIT_NOFILE, &limit);
                      },
                      [](const fs::path&) { setrlimit(RLIMIT_NOFILE, &previous); }});
#endif
    return faults;
}

// Only appends that are due try the file: 1500 and 2500 return true without writing. When the
// write at 3000 succeeds, the error clears. The file then holds one gap row stamped with the time
// of the first failed row (06.250), with eight empty fields, and after it the row at 08.250. The
// failed rows themselves are not written.
TEST_F(CsvLogTest, AFailedRowIsTriedAgainAnIntervalLaterAndTheGapIsMarkedByARowOfNoReadings) {
    for (const TransientFault& fault : TransientFaults()) {
        SCOPED_TRACE(fault.what);
        fs::remove_all(m_root);
        CsvLog log(Utf8(directory), 1);
        ASSERT_TRUE(log.Append(SteadyReadings(kMorning)));

        fault.begin(DayFile("2026-12-14"));
        const bool failedRow = log.Append(SteadyReadings(kMorning + 1000));
        const bool notDueYet = log.Append(SteadyReadings(kMorning + 1500));
        const bool triedAgain = log.Append(SteadyReadings(kMorning + 2000));
        fault.end(DayFile("2026-12-14"));
        EXPECT_FALSE(failedRow);
        EXPECT_TRUE(notDueYet);
        EXPECT_FALSE(triedAgain);
        ExpectFailingAt(log, "sorvane-2026-12-14.csv");

        EXPECT_TRUE(log.Append(SteadyReadings(kMorning + 2500))) << "not due";
        EXPECT_TRUE(log.Failing());
        EXPECT_TRUE(log.Append(SteadyReadings(kMorning + 3000))) << log.Error();
        EXPECT_FALSE(log.Failing());
        EXPECT_EQ(log.Error(), "");

        const std::vector<std::string> lines = DayLines("2026-12-14");
        ExpectHeaders(lines);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(Split(lines[2]).front(), "2026-12-14T09:31:05.250");
        EXPECT_EQ(Split(lines[3]),
                  (Fields{"2026-12-14T09:31:06.250", "", "", "", "", "", "", "", ""}));
        EXPECT_EQ(Split(lines[4]).front(), "2026-12-14T09:31:08.250");
    }
}

// The first append made the folder, but after the folder is removed no later append makes it
// again. Once it is back, the new file gets its headers, the gap row stamped at the first failure
// (06.250), and the row at 08.250.
TEST_F(CsvLogTest, ARemovedDirectoryIsNotMadeAgainAndTheLogGoesOnOnceItIsBack) {
    CsvLog log(Utf8(directory), 1);
    ASSERT_TRUE(log.Append(SteadyReadings(kMorning)));
    fs::remove_all(directory);

    EXPECT_FALSE(log.Append(SteadyReadings(kMorning + 1000)));
    ExpectFailingAt(log, "sorvane-2026-12-14.csv");
    EXPECT_FALSE(log.Append(SteadyReadings(kMorning + 2000)));
    EXPECT_FALSE(fs::exists(directory));

    fs::create_directories(directory);
    EXPECT_TRUE(log.Append(SteadyReadings(kMorning + 3000))) << log.Error();
    ExpectHeaders(DayLines("2026-12-14"));
    EXPECT_EQ(RowTimes("2026-12-14"),
              (Fields{"2026-12-14T09:31:06.250", "2026-12-14T09:31:08.250"}));
}

// A link planted at the day's name by someone who can write the log's folder, to a file the log
// must never touch: one whose last line has no line end, which a followed link would also have
// cut back.
TEST_F(CsvLogTest, ALinkAtTheDaysNameIsNotFollowed) {
    // With the target there, a followed link would have seen the file's unfinished last line and
    // cut it back. With the target missing, a followed link would have created the target.
    const struct {
        const char* what;
        bool targetThere;
    } cases[] = {
        {"a link to another file", true},
        {"a link to a file not there yet", false},
    };
    const fs::path target = m_folder.Path() / "target.bin";
    const std::string targetBytes = "#!/bin/sh\nexit 0\nno line end";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_root);
        fs::remove(target);
        fs::create_directories(directory);
        if (c.targetThere) {
            WriteWholeFile(target, targetBytes);
        }
        std::error_code linkError;
        fs::create_symlink(target, DayFile("2026-12-14"), linkError);
        // Where links cannot be made, for example without the right on Windows, the case is
        // skipped.
        if (!fs::is_symlink(fs::symlink_status(DayFile("2026-12-14")))) {
            GTEST_SKIP() << "no links here: " << linkError.message();
        }

        CsvLog log(Utf8(directory), 1);
        EXPECT_FALSE(log.Append(SteadyReadings(kMorning)));
        ExpectFailingAt(log, "sorvane-2026-12-14.csv");
        // The error must carry the link kind's message as well as the file name.
        EXPECT_NE(log.Error().find(std::error_code(FileKindError::Link).message()),
                  std::string::npos)
            << log.Error();
        if (c.targetThere) {
            EXPECT_EQ(ReadWholeFile(target), targetBytes);
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
        }
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(DayFile("2026-12-14")))) << "left as it is";
    }
}

// Keeping a week, the clock set 30 days ahead: the week on disk, today's file included, stays.
TEST_F(CsvLogTest, AClockSetAheadDeletesNoKeptDay) {
    // Six day files of the week before the first row's day are kept, with a seventh file one day
    // older. KeepDays(7, ...) removes that oldest file at the first row. The second row, 30 days
    // later, must remove none of the six, and the callback is never called.
    fs::create_directories(directory);
    const Fields week = {"2026-12-08", "2026-12-09", "2026-12-10",
                         "2026-12-11", "2026-12-12", "2026-12-13"};
    for (const std::string& day : week) {
        WriteWholeFile(DayFile(day), CsvHeaderRows());
    }
    WriteWholeFile(DayFile("2026-12-07"), CsvHeaderRows());
    Fields told;
    CsvLog log(Utf8(directory), 1);
    log.KeepDays(7, [&told](const std::string& text) { told.push_back(text); });

    ASSERT_TRUE(log.Append(SteadyReadings(kMorning))) << log.Error();
    EXPECT_FALSE(fs::exists(DayFile("2026-12-07"))) << "a day past the week, at the first row";
    ASSERT_TRUE(log.Append(SteadyReadings(kMorning + 30 * kDayMs))) << log.Error();

    for (const std::string& day : week) {
        EXPECT_TRUE(fs::exists(DayFile(day))) << day;
    }
    EXPECT_EQ(RowTimes("2026-12-14"), Fields{"2026-12-14T09:31:05.250"});
    EXPECT_EQ(RowTimes("2027-01-13"), Fields{"2027-01-13T09:31:05.250"});
    EXPECT_TRUE(told.empty());
}

#ifndef _WIN32
// The file-size limit, standing in for a full disk: a write past `bytes` goes in only part way.
class ScopedFileSizeLimit {
public:
    // SIGXFSZ is ignored so that writing past the limit ends in a short or failed write and does
    // not end the process. Set reports whether lowering the soft limit worked.
    explicit ScopedFileSizeLimit(std::uintmax_t bytes) {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit() { Lift(); }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    bool Set() const { return m_set; }

    // Runs only once, so that a test can lift the limit before later appends and the destructor
    // does not restore the limit a second time.
    void Lift() {
        if (!m_lifted) {
            setrlimit(RLIMIT_FSIZE, &m_previous);
            std::signal(SIGXFSZ, m_previousHandler);
            m_lifted = true;
        }
    }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_set = false;
    bool m_lifted = false;
};

// The file-size limit lets the row's write in only part way.
TEST_F(CsvLogTest, PartlyWrittenRowIsCutOff) {
    CsvLog log(Utf8(directory), 1);
    ASSERT_TRUE(log.Append(SteadyReadings(kMorning)));
    const std::string earlier = ReadWholeFile(DayFile("2026-12-14"));

    // The row's write gets in its first 10 bytes and then fails; the log must cut the file back to
    // exactly what it held before.
    ScopedFileSizeLimit limit(earlier.size() + 10);
    ASSERT_TRUE(limit.Set());
    const bool appended = log.Append(SteadyReadings(kMorning + 1000));
    limit.Lift();

    EXPECT_FALSE(appended);
    ExpectFailingAt(log, "sorvane-2026-12-14.csv");
    EXPECT_EQ(ReadWholeFile(DayFile("2026-12-14")), earlier);
}

// A disk with room for a gap row but not for the row after it: the row tried again fails after
// its gap row would have gone in, and the log must not stamp a second gap beside the first.
TEST_F(CsvLogTest, ARowThatFailsAfterItsGapRowLeavesNoSecondGapRow) {
    CsvLog log(Utf8(directory), 1);
    ASSERT_TRUE(log.Append(SteadyReadings(kMorning)));
    const std::string earlier = ReadWholeFile(DayFile("2026-12-14"));
    // A stamp, eight empty fields, CRLF; a row of readings is longer.
    const std::size_t gapRowBytes = std::string_view("2026-12-14T09:31:06.250,,,,,,,,\r\n").size();

    ScopedFileSizeLimit limit(earlier.size() + gapRowBytes + 1);
    ASSERT_TRUE(limit.Set());
    // The row at 1000 fails. The retry at 2000 has room for its gap row but not for the row that
    // follows it.
    EXPECT_FALSE(log.Append(SteadyReadings(kMorning + 1000)));
    EXPECT_FALSE(log.Append(SteadyReadings(kMorning + 2000)));
    limit.Lift();
    // The limit must be lifted first, or this row would fail too. Afterwards the file holds
    // exactly one gap row.
    EXPECT_TRUE(log.Append(SteadyReadings(kMorning + 3000))) << log.Error();

    const std::vector<std::string> lines = DayLines("2026-12-14");
    ExpectHeaders(lines);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(Split(lines[2]).front(), "2026-12-14T09:31:05.250");
    EXPECT_EQ(Split(lines[3]), (Fields{"2026-12-14T09:31:06.250", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(Split(lines[4]).front(), "2026-12-14T09:31:08.250");
}

// A FIFO at the day's name, held open by another with its buffer full: a write to it waits until
// that one reads, which it never does. The tick must not wait.
TEST_F(CsvLogTest, AFifoAtTheDaysNameFailsTheRowWithoutWaiting) {
    fs::create_directories(directory);
    const fs::path fifo = DayFile("2026-12-14");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening both ends without blocking keeps a reader present, and the loop writes until the
    // pipe buffer is full and write stops returning 1.
    const int held = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    const char byte = 'x';
    while (write(held, &byte, 1) == 1) {
    }

    CsvLog log(Utf8(directory), 1);
    // The append runs on its own thread so that a write that waits on the FIFO cannot hang the
    // test.
    std::future<bool> appended =
        std::async(std::launch::async, [&log] { return log.Append(SteadyReadings(kMorning)); });
    // Generous: a row that does not wait returns at once.
    constexpr std::chrono::seconds kWaitedTooLong{30};
    const bool waited = appended.wait_for(kWaitedTooLong) == std::future_status::timeout;
    // Draining lets a waiting write finish, so that get() below returns.
    if (waited) {
        char drained[4096];
        while (read(held, drained, sizeof drained) > 0) { // lets the waiting write go on
        }
    }
    EXPECT_FALSE(waited) << "the row waited on the FIFO";
    EXPECT_FALSE(appended.get());
    close(held);
    ExpectFailingAt(log, "sorvane-2026-12-14.csv");
    // A FIFO is reported with the not-plain-file message, and it is left in place as a FIFO.
    EXPECT_NE(log.Error().find(std::error_code(FileKindError::NotPlainFile).message()),
              std::string::npos)
        << log.Error();
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}
#endif

} // namespace
