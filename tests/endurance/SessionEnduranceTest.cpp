// One monitoring session on the simulated board through 100 days of 500 ms ticks in virtual time,
// run by the watch and serve tick loop, logging every minute and keeping 7 days of files; on the
// way the clocks change for daylight saving each way, February has its 29th, the clock is set
// back an hour and another program holds the bus for ten minutes.
#include "hw/BusArbiter.h"
#include "hw/HwMonitor.h"
#include "hw/HwMonitorRegisters.h"
#include "session/MonitoringSession.h"
#include "session/SessionHost.h"
#include "session/TickClock.h"
#include "session/TickLoop.h"
#include "sim/SimulatedBoard.h"
#include "support/ScopedTimeZone.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr TimeMs kTick = 500;
constexpr TimeMs kSecond = 1000;
constexpr TimeMs kMinute = 60 * kSecond;
constexpr TimeMs kHour = 60 * kMinute;
constexpr TimeMs kDay = 24 * kHour;
constexpr int kDays = 100;
constexpr int kKeepDays = 7;
constexpr int kMinutesPerDay = 24 * 60;

// Morocco's clocks go back from 03:00 to 02:00 on 2028-01-23 and forward from 02:00 to 03:00 on
// 2028-03-05 (the tz database's Africa/Casablanca, UTC+1 outside Ramadan).
constexpr const char* kZone = "Africa/Casablanca";
constexpr TimeMs kStart = 1831071600000; // 2028-01-10T00:00:00+01:00

// The run's events, by steady time.
constexpr TimeMs kClockSetBackAt = 60 * kDay + 13 * kHour; // 2028-03-10 13:00 local -> 12:00
constexpr TimeMs kBusHeldFrom = 70 * kDay + 6 * kHour;     // 2028-03-20 05:00 local
constexpr TimeMs kBusHeldFor = 10 * kMinute;
constexpr TimeMs kHeatFrom = 12 * kHour + 10 * kSecond; // on the first and the last day
constexpr TimeMs kHeatFor = 20 * kSecond;
constexpr int kHotCelsius = 90;

// The steady clock and the board's own move on together; the time of day can be set apart.
class EnduranceClock final : public TickClock {
public:
    explicit EnduranceClock(SimulatedBoard& board) : m_board(board) {}

    TimeMs SteadyNow() override { return m_steady; }
    TimeMs WallNow() override { return kStart + m_steady + m_wallOffset; }
    bool WaitForStop(TimeMs milliseconds) override {
        m_steady += milliseconds;
        m_board.Advance(static_cast<unsigned>(milliseconds));
        return false;
    }
    void StepWallClock(TimeMs milliseconds) { m_wallOffset += milliseconds; }

private:
    SimulatedBoard& m_board;
    TimeMs m_steady = 0;
    TimeMs m_wallOffset = 0;
};

// The simulated board with a CPU that can be made to read hot, counting the accesses to the
// hardware monitor's index and data ports.
class HeatedBoard final : public PortIo {
public:
    bool InitializeWinIo() override { return m_board.InitializeWinIo(); }
    int _inp(std::uint16_t port) override {
        Count(port);
        const int value = m_board._inp(port);
        const bool cpuTemperature = port == HwMonitor::kIndexPort + HwMonitor::kDataPortOffset &&
                                    m_index == hwm::kCpuTemperature;
        return hot && cpuTemperature ? kHotCelsius : value;
    }
    int _outp(std::uint16_t port, int value) override {
        Count(port);
        if (port == HwMonitor::kIndexPort) {
            m_index = value;
        }
        return m_board._outp(port, value);
    }
    void Sleep(unsigned milliseconds) override { m_board.Sleep(milliseconds); }

    SimulatedBoard& Board() { return m_board; }

    bool hot = false;
    long long accesses = 0;

private:
    void Count(std::uint16_t port) {
        if (port == HwMonitor::kIndexPort ||
            port == HwMonitor::kIndexPort + HwMonitor::kDataPortOffset) {
            ++accesses;
        }
    }

    SimulatedBoard m_board;
    int m_index = -1;
};

// Another program holds the hardware monitor's bus while `held`.
struct HoldableBus final : BusArbiter {
    bool Acquire(Bus bus) override { return bus != Bus::HardwareMonitor || !held; }
    void Release(Bus) override {}
    bool held = false;
};

std::size_t MemoryInUse() {
    return mallinfo2().uordblks;
}

// glibc counts the blocks its per-thread cache keeps for reuse as in use, so with the cache on
// the figure wanders by some hundreds of bytes as the cache fills. ctest runs this test with the
// cache off.
bool ThreadCacheOff() {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables != nullptr &&
           std::string_view(tunables).find("glibc.malloc.tcache_count=0") != std::string_view::npos;
}

std::string LocalDay(TimeMs time) {
    const std::time_t seconds = time / kSecond;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// A minute of the day, "hh:mm", and how many rows are stamped with it when it is not one.
struct MinuteCount {
    const char* from;
    int minutes;
    int rows;
};

// A daily file checked while it is still kept: the minutes whose rows are not one each.
struct DayFile {
    const char* day;
    int checkedOnDay; // the steady day at whose start it is complete and still kept
    std::vector<MinuteCount> exceptions;
};

const DayFile kDayFiles[] = {
    {"2028-01-23", 15, {{"02:00", 60, 2}}}, // back: 02:00-02:59 twice
    {"2028-02-29", 52, {}},
    {"2028-03-05", 57, {{"02:00", 60, 0}}}, // forward: no 02:00-02:59
    {"2028-03-10", 62, {{"12:00", 60, 2}}}, // clock set back at 13:00
    {"2028-03-20", 72, {{"05:00", 10, 0}}}, // bus held 05:00-05:10
};

// The run ends at 2028-04-18 23:00 local, an hour behind the steady clock since it was set back.
const DayFile kLastDayFile = {"2028-04-18", 0, {{"23:00", 60, 0}}};

std::string MinuteText(int minuteOfDay) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", minuteOfDay / 60, minuteOfDay % 60);
    return text;
}

int MinuteOfDay(const char* text) {
    return ((text[0] - '0') * 10 + (text[1] - '0')) * 60 + (text[3] - '0') * 10 + (text[4] - '0');
}

// Rows are whole (nine fields, the line ended by CRLF), the two header rows come first and once,
// and each minute of the day has its expected number of rows, each stamped on the minute.
void ExpectDayFile(const fs::path& directory, const DayFile& expected) {
    SCOPED_TRACE(expected.day);
    const std::string text =
        ReadWholeFile(directory / (std::string("sorvane-") + expected.day + ".csv"));
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(text.ends_with("\r\n"));
    std::map<std::string, int> rowsPerMinute;
    int headerIds = 0;
    int headerNames = 0;
    std::size_t line = 0;
    for (std::size_t start = 0; start < text.size(); ++line) {
        const std::size_t end = text.find("\r\n", start);
        const std::string row = text.substr(start, end - start);
        start = end + 2;
        ASSERT_EQ(row.find_first_of("\r\n"), std::string::npos) << row;
        ASSERT_EQ(std::count(row.begin(), row.end(), ','), 8) << row;
        if (row.starts_with(",/lpc/sorvane/temperature/0,")) {
            EXPECT_EQ(line, 0u);
            ++headerIds;
        } else if (row.starts_with("Time,")) {
            EXPECT_EQ(line, 1u);
            ++headerNames;
        } else {
            const std::string stamp = row.substr(0, row.find(','));
            ASSERT_EQ(stamp.size(), 23u) << row;
            EXPECT_EQ(stamp.substr(0, 11), std::string(expected.day) + "T") << row;
            EXPECT_EQ(stamp.substr(16), ":00.000") << row;
            ++rowsPerMinute[stamp.substr(11, 5)];
        }
    }
    EXPECT_EQ(headerIds, 1);
    EXPECT_EQ(headerNames, 1);
    std::vector<int> expectedRows(kMinutesPerDay, 1);
    for (const MinuteCount& exception : expected.exceptions) {
        for (int m = 0; m < exception.minutes; ++m) {
            expectedRows[MinuteOfDay(exception.from) + m] = exception.rows;
        }
    }
    for (int minute = 0; minute < kMinutesPerDay; ++minute) {
        const auto found = rowsPerMinute.find(MinuteText(minute));
        EXPECT_EQ(found == rowsPerMinute.end() ? 0 : found->second, expectedRows[minute])
            << MinuteText(minute);
    }
}

// What the first and the last day's heat made of the alarms and the guard.
struct Excursion {
    TimeMs heatFrom = 0; // the first hot tick
    std::vector<AlarmEvent> cpuAlarms;
    std::vector<GuardEvent> guard;
};

// Keeps the CPU temperature's alarms and the guard's actions of the excursion under way, and
// whatever the log tells.
struct EnduranceReporter : SessionReporter {
    void Alarm(const AlarmEvent& e) override {
        if (excursion && e.sensor == Sensor::CpuTemp) {
            excursion->cpuAlarms.push_back(e);
        }
    }
    void Guard(const GuardEvent& e) override {
        if (excursion) {
            excursion->guard.push_back(e);
        }
    }
    void LogFailed(const std::string& e) override { logTold.push_back(e); }
    void LogDeleteFailed(const std::string& e) override { logTold.push_back(e); }
    void LogRecovered(long long) override { logTold.push_back("log recovered"); }

    Excursion* excursion = nullptr;
    std::vector<std::string> logTold;
};

// Per sensor: the minimum, maximum and mean of what the ticks read, as the statistics count.
struct Expected {
    double min = 0;
    double max = 0;
    double sum = 0;
    long long count = 0;

    void Add(double value) {
        min = count == 0 ? value : std::min(min, value);
        max = count == 0 ? value : std::max(max, value);
        sum += value;
        ++count;
    }
};

TEST(SessionEnduranceTest, HundredDaysOfTicksKeepMemoryCostAndFilesSteady) {
    const TempFolder folder;
    const fs::path directory = folder.Path() / "log";
    const ScopedTimeZone zone(kZone);
    ASSERT_EQ(LocalDay(kStart), "2028-01-10") << "the time zone " << kZone << " is not known";

    HeatedBoard port;
    HoldableBus bus;
    EnduranceClock clock(port.Board());
    Settings settings;
    settings.guard.enabled = true;
    settings.log = {true, Utf8(directory), 60, kKeepDays};
    // The board heats in one step, which the guard's timing below counts from.
    settings.sensors[SensorIndex(Sensor::CpuTemp)].spikeCheck = false;
    EnduranceReporter reporter;
    SessionHost host(port, bus, settings, reporter, {});
    MonitoringSession& session = host.Session();

    constexpr long long kTicksPerDay = kDay / kTick;
    Excursion first;
    Excursion last;
    Excursion* excursion = nullptr;
    first.cpuAlarms.reserve(16);
    first.guard.reserve(16);
    last.cpuAlarms.reserve(16);
    last.guard.reserve(16);
    std::vector<Readings> lastDay;
    lastDay.reserve(kTicksPerDay);
    bool recordingLastDay = false;
    std::vector<std::string>& logTold = reporter.logTold;
    logTold.reserve(16);
    ASSERT_TRUE(session.GrantPortAccess());
    session.Start();

    std::size_t memoryAfterFirstDay = 0;
    std::size_t memoryOnceFilesKept = 0; // after the day that fills the days kept
    std::size_t memoryAfterLastDay = 0;
    long long accessesOnFirstDay = 0;
    long long accessesOnLastDay = 0;
    std::chrono::steady_clock::duration firstDayCost{};
    std::chrono::steady_clock::duration lastDayCost{};
    std::chrono::steady_clock::time_point dayStarted;
    const auto wallStarted = std::chrono::steady_clock::now();
    long long tick = 0;

    RunTickLoop(clock, kTick, [&](TimeMs now) {
        const TimeMs steady = clock.SteadyNow();
        const int day = static_cast<int>(steady / kDay);
        const TimeMs ofDay = steady % kDay;
        const bool scenarioDay = day == 0 || day == kDays - 1;
        if (ofDay == 0) {
            for (const DayFile& file : kDayFiles) {
                if (file.checkedOnDay == day) {
                    ExpectDayFile(directory, file);
                }
            }
            if (day == 0) {
                accessesOnFirstDay = port.accesses;
            }
            if (day == kDays - 1) {
                session.ResetStatistics();
                recordingLastDay = true;
                accessesOnLastDay = port.accesses;
            }
            dayStarted = std::chrono::steady_clock::now();
        }
        if (steady == kClockSetBackAt) {
            clock.StepWallClock(-kHour);
            now -= kHour;
        }
        bus.held = steady >= kBusHeldFrom && steady < kBusHeldFrom + kBusHeldFor;
        if (scenarioDay) {
            excursion = day == 0 ? &first : &last;
            if (ofDay == kHeatFrom - 10 * kSecond) {
                EXPECT_EQ(session.Apply(*FindVoltageCommand(VoltageCommand::Rail::Cpu, "1.540"),
                                        now, VoltageSource::Menu),
                          MonitoringSession::ApplyResult::Done);
            }
            port.hot = ofDay >= kHeatFrom && ofDay < kHeatFrom + kHeatFor;
            if (ofDay == kHeatFrom) {
                excursion->heatFrom = now;
            }
        }
        reporter.excursion = excursion;
        if (host.Tick(now) == MonitoringSession::TickResult::Read && recordingLastDay) {
            lastDay.push_back(*session.Latest());
        }
        ++tick;
        if (ofDay == kDay - kTick) {
            const auto cost = std::chrono::steady_clock::now() - dayStarted;
            // The first and the last day's files as they stand (reading them also warms the C++
            // library's own caches before the first measure).
            if (day == 0) {
                ExpectDayFile(directory, {"2028-01-10", 0, {}});
            } else if (day == kDays - 1) {
                ExpectDayFile(directory, kLastDayFile);
            }
            if (day == 0) {
                firstDayCost = cost;
                accessesOnFirstDay = port.accesses - accessesOnFirstDay;
                memoryAfterFirstDay = MemoryInUse();
            } else if (day == kKeepDays) {
                memoryOnceFilesKept = MemoryInUse();
            } else if (day == kDays - 1) {
                lastDayCost = cost;
                accessesOnLastDay = port.accesses - accessesOnLastDay;
                memoryAfterLastDay = MemoryInUse();
            }
            excursion = nullptr;
        }
        return tick < kDays * kTicksPerDay;
    });
    const auto wallTime = std::chrono::steady_clock::now() - wallStarted;

    const auto nsPerTick = [&](std::chrono::steady_clock::duration cost) {
        return std::chrono::duration<double, std::nano>(cost).count() / kTicksPerDay;
    };
    RecordProperty("wall_seconds", std::to_string(std::chrono::duration<double>(wallTime).count()));
    RecordProperty("memory_day_1", std::to_string(memoryAfterFirstDay));
    RecordProperty("memory_day_8", std::to_string(memoryOnceFilesKept));
    RecordProperty("memory_day_100", std::to_string(memoryAfterLastDay));
    RecordProperty("tick_ns_day_1", std::to_string(nsPerTick(firstDayCost)));
    RecordProperty("tick_ns_day_100", std::to_string(nsPerTick(lastDayCost)));
    std::printf("wall %.1f s; memory in use %zu B after day 1, %zu B after day 8, %zu B after day "
                "100; "
                "tick %.0f ns on day 1, %.0f ns on day 100; port accesses %lld and %lld\n",
                std::chrono::duration<double>(wallTime).count(), memoryAfterFirstDay,
                memoryOnceFilesKept, memoryAfterLastDay, nsPerTick(firstDayCost),
                nsPerTick(lastDayCost), accessesOnFirstDay, accessesOnLastDay);

    // Nothing grows from day to day: the history is fixed and the log opens a file per row. Without
    // glibc's thread cache not a byte more is in use after 100 days than after the first; with it,
    // a block a day, 32 bytes at the least, would still add over 3 KB in the 99 days.
    const auto grown =
        static_cast<long long>(memoryAfterLastDay) - static_cast<long long>(memoryAfterFirstDay);
    if (ThreadCacheOff()) {
        EXPECT_EQ(grown, 0);
    } else {
        EXPECT_GE(grown, 0);
        EXPECT_LT(grown, 1024);
    }
    // The same work per day: the same hardware-monitor accesses for the same day's ticks.
    EXPECT_EQ(accessesOnLastDay, accessesOnFirstDay);
    EXPECT_TRUE(logTold.empty()) << logTold.front();

    // Seven days of files: the run ends at 2028-04-18 23:00 local (an hour behind the steady
    // clock since it was set back).
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    const std::vector<std::string> expectedFiles = {
        "sorvane-2028-04-12.csv", "sorvane-2028-04-13.csv", "sorvane-2028-04-14.csv",
        "sorvane-2028-04-15.csv", "sorvane-2028-04-16.csv", "sorvane-2028-04-17.csv",
        "sorvane-2028-04-18.csv"};
    EXPECT_EQ(files, expectedFiles);
    for (const char* day :
         {"2028-04-12", "2028-04-13", "2028-04-14", "2028-04-15", "2028-04-16", "2028-04-17"}) {
        ExpectDayFile(directory, {day, 0, {}});
    }
    ExpectDayFile(directory, kLastDayFile);

    // Counters over the whole run: every tick read but those of the held bus.
    const TimeMs lastWall = clock.WallNow();
    EXPECT_EQ(session.Counts().busBusy, kBusHeldFor / kTick);
    EXPECT_EQ(session.Counts().read + session.Counts().busBusy, kDays * kTicksPerDay);
    EXPECT_EQ(session.Counts().first, kStart);
    EXPECT_EQ(session.Counts().lastRead, lastWall);

    // The statistics since the last day's start, from the ticks' own readings.
    ASSERT_EQ(lastDay.size(), static_cast<std::size_t>(kTicksPerDay));
    for (const SensorInfo& info : g_sensors) {
        const Sensor sensor = info.sensor;
        SCOPED_TRACE(SensorIndex(sensor));
        Expected expected;
        for (const Readings& r : lastDay) {
            if (const auto value = ValueOf(r, sensor)) {
                expected.Add(*value);
            }
        }
        const SensorStatistics stats = session.Stats().Of(sensor);
        ASSERT_GT(expected.count, 0);
        EXPECT_EQ(stats.min, expected.min);
        EXPECT_EQ(stats.max, expected.max);
        ASSERT_TRUE(stats.average);
        EXPECT_NEAR(*stats.average, expected.sum / static_cast<double>(expected.count), 1e-9);
    }
    EXPECT_EQ(session.Stats().Of(Sensor::CpuTemp).max, kHotCelsius);

    // The history: the last hour tick by tick, the last day without a gap.
    const History& history = session.ReadingsHistory();
    EXPECT_EQ(history.Latest(), lastWall);
    const HistoryQueryResult hour =
        history.Query(lastWall + kTick - kHour, lastWall + kTick, static_cast<int>(kHour / kTick));
    const auto& cpuColumns = hour.Of(Sensor::CpuTemp);
    ASSERT_EQ(cpuColumns.size(), static_cast<std::size_t>(kHour / kTick));
    const std::size_t hourStart = lastDay.size() - cpuColumns.size();
    for (std::size_t i = 0; i < cpuColumns.size(); ++i) {
        ASSERT_TRUE(cpuColumns[i].present) << i;
        ASSERT_EQ(cpuColumns[i].max, lastDay[hourStart + i].cpuTemp) << i;
    }
    const HistoryQueryResult dayColumns =
        history.Query(lastWall + kTick - kDay, lastWall + kTick, 288);
    float dayMax = 0;
    for (const ColumnValue& column : dayColumns.Of(Sensor::CpuTemp)) {
        EXPECT_TRUE(column.present);
        dayMax = std::max(dayMax, column.max);
    }
    EXPECT_EQ(dayMax, kHotCelsius);

    // The heat raises and clears the CPU alarm and makes the guard act, on the last day as on
    // the first.
    for (const Excursion* e : {&first, &last}) {
        SCOPED_TRACE(e == &first ? "first day" : "last day");
        ASSERT_EQ(e->cpuAlarms.size(), 2u);
        EXPECT_EQ(e->cpuAlarms[0].change, AlarmEvent::Change::Raised);
        EXPECT_EQ(e->cpuAlarms[0].value, kHotCelsius);
        EXPECT_EQ(e->cpuAlarms[1].change, AlarmEvent::Change::Cleared);
        EXPECT_GE(e->cpuAlarms[0].time - e->heatFrom, 0);
        EXPECT_LE(e->cpuAlarms[0].time - e->heatFrom, kSecond);
        EXPECT_GE(e->cpuAlarms[1].time - (e->heatFrom + kHeatFor), 0);
        EXPECT_LE(e->cpuAlarms[1].time - (e->heatFrom + kHeatFor), kSecond);
        ASSERT_EQ(e->guard.size(), 1u);
        EXPECT_EQ(e->guard[0].outcome, GuardEvent::Outcome::Restored);
        EXPECT_EQ(e->guard[0].time - e->heatFrom, 3 * kSecond) << "the guard's hold time";
    }
    ASSERT_EQ(last.cpuAlarms.size(), first.cpuAlarms.size());
    for (std::size_t i = 0; i < first.cpuAlarms.size(); ++i) {
        EXPECT_EQ(last.cpuAlarms[i].time - last.heatFrom, first.cpuAlarms[i].time - first.heatFrom)
            << "as on the first day";
    }
}

} // namespace
