/*
 * Tests saving a History with HistoryFileContent and reading it back with ReadHistoryFile, which
 * yields the buckets and latest time that History::Restore puts back. A file is taken only if it
 * is whole, of the expected format and sensors, no more than a day old and not newer than now.
 * RunHost runs a SessionHost on the simulated board with KeepHistoryIn, so that a second run can
 * be checked for the first run's buckets and an unwritable file for a single report.
 */
#include "readings/HistoryFile.h"
#include "session/SessionHost.h"
#include "sim/SimulatedBoard.h"
#include "support/SteadyReadings.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr TimeMs kTick = 500;
constexpr TimeMs kBucket = 5000;
constexpr TimeMs kDay = 24 * 60 * 60 * 1000;
constexpr TimeMs kStart = 1'700'000'000'000; // on a bucket's edge
constexpr int kCpu = SensorIndex(Sensor::CpuTemp);

// A minute of ticks whose CPU temperature runs 40, 41, ... 49 °C in every 5 seconds.
History MinuteOfRamps() {
    History history;
    // Ticks are 500 ms apart and i % 10 repeats every 10 ticks, so each 5 s bucket gets 40 to 49
    // once: min 40, max 49, average 44.5.
    for (int i = 0; i < 120; ++i) {
        history.Add(SteadyReadings(kStart + i * kTick, 40 + i % 10));
    }
    return history;
}

History Restored(const std::string& content, TimeMs now) {
    History history;
    const std::optional<KeptHistory> kept = ReadHistoryFile(content, now);
    EXPECT_TRUE(kept.has_value());
    if (kept) {
        history.Restore(kept->buckets, kept->latest);
    }
    return history;
}

TEST(HistoryFileTest, TheBucketsComeBackAfterARestartAndTheTimeAwayIsAGap) {
    const History before = MinuteOfRamps();
    const TimeMs latest = kStart + 119 * kTick;
    History after = Restored(HistoryFileContent(before), latest + 60'000);
    EXPECT_EQ(after.Latest(), latest);

    const HistoryQueryResult kept = after.Query(kStart, kStart + 60'000, 12);
    for (int column = 0; column < 12; ++column) {
        SCOPED_TRACE(column);
        const ColumnValue& cpu = kept.columns[kCpu][column];
        ASSERT_TRUE(cpu.present);
        EXPECT_FLOAT_EQ(cpu.min, 40);
        EXPECT_FLOAT_EQ(cpu.max, 49);
        EXPECT_NEAR(cpu.avg, 44.5, 0.01);
    }

    // Back a minute later: the minute away holds nothing, the new ticks go on.
    const TimeMs back = kStart + 120'000;
    for (TimeMs t = back; t < back + 3 * kBucket; t += kTick) {
        after.Add(SteadyReadings(t, 60));
    }
    // 27 columns of 5 s: 0 to 11 are the kept minute, 12 to 23 the minute away, 24 to 26 the new
    // ticks at 60.
    const HistoryQueryResult around = after.Query(kStart, back + 3 * kBucket, 27);
    EXPECT_TRUE(around.columns[kCpu][11].present) << "the last bucket before";
    for (int column = 12; column < 24; ++column) {
        EXPECT_FALSE(around.columns[kCpu][column].present) << column;
    }
    EXPECT_FLOAT_EQ(around.columns[kCpu][24].avg, 60);
    // The minute away adds no buckets: 12 restored plus 3 new.
    EXPECT_EQ(after.Buckets().size(), 12u + 3u);
}

TEST(HistoryFileTest, OnlyAWholeRecentFileOfTheseSensorsIsTaken) {
    const std::string content = HistoryFileContent(MinuteOfRamps());
    const TimeMs latest = kStart + 119 * kTick;
    std::string otherSensors = content;
    // The header line "sorvane-history 1\n" is 18 bytes, which substr(18) drops for the
    // other-format case; otherSensors changes one byte after it to kSensorCount + 1.
    otherSensors[std::string("sorvane-history 1\n").size() + 8] = kSensorCount + 1;
    struct Case {
        const char* what;
        std::string content;
        TimeMs now;
        bool taken;
    };
    // A day old is taken inclusively: latest + kDay is accepted, one millisecond more is not, and
    // a now before latest is refused.
    const Case cases[] = {
        {"a minute old", content, latest + 60'000, true},
        {"a day old to the millisecond", content, latest + kDay, true},
        {"older than a day", content, latest + kDay + 1, false},
        {"from the future (the clock set back)", content, latest - 1, false},
        {"cut short", content.substr(0, content.size() - 1), latest + 1, false},
        {"with bytes after it", content + "x", latest + 1, false},
        {"another format", "sorvane-history 2\n" + content.substr(18), latest + 1, false},
        {"other sensors", otherSensors, latest + 1, false},
        {"empty", "", latest + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadHistoryFile(c.content, c.now).has_value(), c.taken);
    }
}

struct QuietReporter : SessionReporter {};

// A host on the simulated board keeping its history in `file`, ticking for `duration` from
// `start` in virtual time, then gone; telling `told` what it tells, when given.
void RunHost(const std::string& file, TimeMs start, TimeMs duration, History* seen = nullptr,
             SessionReporter* told = nullptr) {
    SimulatedBoard board;
    UnsharedBus bus;
    QuietReporter quiet;
    // Without a reporter given, a QuietReporter stands in; it overrides nothing, so
    // SessionReporter's own methods receive the reports.
    SessionReporter& reporter = told != nullptr ? *told : quiet;
    SessionHost host(board, bus, Settings{}, reporter,
                     {.simulated = true, .version = "0.0.0", .overrides = {}});
    host.Session().GrantPortAccess();
    host.Session().Start();
    host.KeepHistoryIn(file);
    for (TimeMs now = start; now < start + duration; now += kTick) {
        host.Tick(now);
    }
    if (seen != nullptr) {
        *seen = host.Session().ReadingsHistory();
    }
}

TEST(HistoryFileTest, AHostKeepsItsHistoryAcrossARestart) {
    const TempFolder folder;
    const std::string file = Utf8(folder.Path() / "history.bin");
    // The first run lasts one minute, under the five-minute write interval, so what the second run
    // finds must have been written as the first host ended.
    RunHost(file, kStart, 60'000);
    History seen;
    RunHost(file, kStart + 120'000, 10'000, &seen);
    // 26 columns of 5 s over 130 s: 0 to 11 are the first run, 12 to 23 the minute between runs,
    // 24 and 25 the second run's 10 s.
    const HistoryQueryResult result = seen.Query(kStart, kStart + 130'000, 26);
    for (int column = 0; column < 26; ++column) {
        const bool ran = column < 12 || column >= 24;
        EXPECT_EQ(result.columns[kCpu][column].present, ran) << column;
    }
}

struct HistoryFailures : SessionReporter {
    std::vector<std::string> told;
    void HistoryNotSaved(const std::string& error) override { told.push_back(error); }
};

// A file in a folder that is not there fails at every write: every 5 minutes and at the stop.
TEST(HistoryFileTest, AHistoryThatCannotBeWrittenIsToldOnceWithItsFile) {
    const TempFolder folder;
    const std::string file = Utf8(folder.Path() / "gone" / "history.bin");
    HistoryFailures failures;
    RunHost(file, kStart, 20 * 60'000, nullptr, &failures);
    // Twenty minutes gives four timed writes plus the one at the end, all failing, yet exactly one
    // report is expected.
    ASSERT_EQ(failures.told.size(), 1u);
    EXPECT_TRUE(failures.told[0].starts_with(file + ": ")) << failures.told[0];
}

} // namespace
