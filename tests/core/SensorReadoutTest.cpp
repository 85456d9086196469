/*
 * Drives SensorReadout against a HwMonitor on a RecordingPortSpace. Each test scripts the bytes
 * the data port answers, runs RefreshReadings, and checks the recorded port trace, the SensorPanel
 * fields, the snapshot or the panels pushed along the way. Script turns one TickBytes into the
 * twelve data-port answers of a single tick, in read order, so tests call it before every tick.
 */
#include "monitor/SensorReadout.h"
#include "hw/HwMonitor.h"
#include "monitor/SensorPanel.h"
#include "support/RecordingPortSpace.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kIndex = 0x295;
constexpr int kData = 0x296;

// Register bytes one tick reads, in read order.
struct TickBytes {
    // Field order is the order aggregate initialisation fills, so the ten-value lists below set
    // bank through cpuCount in turn.
    int bank = 0x80;
    int cpuTemp = 40, sysTemp = 30;
    int mem = 160, cpu = 92, v12 = 114;
    int divisors = 0x50, shifts = 0x00;
    int sysCount = 135, cpuCount = 135;
};

struct ReadoutFixture : ::testing::Test {
    // Runs before any test body, so every RefreshReadings a test makes comes after it.
    ReadoutFixture() { monitor.SetIndexPort(); }

    void Script(const TickBytes& b) {
        // Divisors and shifts appear twice because the tick reads 0x47 and 0x5D again before each
        // fan count, giving twelve answers in all.
        io.Script(kData, {b.bank, b.cpuTemp, b.sysTemp, b.mem, b.cpu, b.v12, b.divisors, b.shifts,
                          b.sysCount, b.divisors, b.shifts, b.cpuCount});
    }

    RecordingPortSpace io;
    // Members initialise in declaration order, so io exists before monitor binds to it, and
    // monitor and panel exist before readout takes them.
    HwMonitor monitor{io};
    SensorPanel panel;
    std::optional<float> chipset = 1.299f;
    std::vector<SensorPanel> pushes;
    // Each push stores a copy of the panel as it stands, which lets tests see the panel between
    // groups.
    SensorReadout readout{monitor, panel, chipset, [this] { pushes.push_back(panel); }};
};

TEST_F(ReadoutFixture, TickMakesTheFixedPortTraceAndRestoresTheBank) {
    TickBytes bytes;
    bytes.bank = 0x81;
    Script(bytes);
    readout.RefreshReadings();

    auto read = [](int reg, int value) {
        return std::vector{PortOut(kIndex, reg), PortIn(kData, value)};
    };
    // Selecting bank n writes 0x80 + n to register 0x4E through the index and data ports.
    auto bank = [](int n) { return std::vector{PortOut(kIndex, 0x4E), PortOut(kData, 0x80 + n)}; };
    std::vector<PortEvent> expected;
    // The tick reads 0x4E first and at the end writes back the 0x81 it read, not a fixed bank.
    for (const auto& part :
         {read(0x4E, 0x81), bank(1), read(0x50, 40), bank(0), read(0x27, 30), bank(0),
          read(0x22, 160), bank(0), read(0x20, 92), read(0x24, 114), bank(0), read(0x47, 0x50),
          read(0x5D, 0), read(0x28, 135), read(0x47, 0x50), read(0x5D, 0), read(0x29, 135),
          std::vector{PortOut(kIndex, 0x4E), PortOut(kData, 0x81)}}) {
        expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_EQ(io.trace, expected);
    // Twelve reads of two events make 24, five bank selects add 10 and the closing restore adds 2,
    // for 36.
    EXPECT_EQ(io.trace.size(), 36u);
}

// A chip that does not answer reads 0xFF in every register, as an empty bus does: the tick
// makes the same port trace, the panel shows what the bytes say, and the readings are unknown.
// One register answering anything else is a chip.
TEST_F(ReadoutFixture, EveryRegisterReadingAllOnesMeansNoChip) {
    const TickBytes allOnes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const struct {
        const char* what;
        TickBytes bytes;
        bool missing;
    } cases[] = {
        {"every register 0xFF", allOnes, true},
        {"bank register answers",
         {0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         false},
        {"CPU fan count answers",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
         false},
        {"a sound tick", TickBytes{}, false},
        {"every register 0xFF again", allOnes, true},
    };
    // Cases run in sequence on one fixture, so the closing all-0xFF case after a sound tick checks
    // that absence is found afresh, not carried over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        io.trace.clear();
        Script(c.bytes);
        readout.RefreshReadings();
        // The trace length stays 36 whatever the chip answers: absence changes the readings, not
        // the reads made.
        EXPECT_EQ(io.trace.size(), 36u);
        EXPECT_EQ(readout.Snapshot().chipMissing, c.missing);
        EXPECT_EQ(ValueOf(readout.Snapshot(), Sensor::CpuTemp).has_value(), !c.missing);
    }
    EXPECT_EQ(panel.m_nCpuTemp, 255) << "the dialog shows what it read";
    // After the last all-0xFF case, every sensor in g_sensors has no value in the snapshot.
    for (const SensorInfo& info : g_sensors) {
        EXPECT_EQ(ValueOf(readout.Snapshot(), info.sensor), std::nullopt) << info.name;
    }
}

TEST_F(ReadoutFixture, EachGroupPushesThePanelOnce) {
    SensorPanel before;
    Script({});
    readout.RefreshReadings();

    // One push per group, in the order temperatures, voltages, fans.
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes[0].m_nCpuTemp, 40);
    EXPECT_EQ(pushes[0].m_strCpuVolt, before.m_strCpuVolt) << "voltages not read yet";
    EXPECT_EQ(pushes[1].m_strCpuVolt, "1.47");
    EXPECT_EQ(pushes[1].m_strCpuFan, before.m_strCpuFan) << "fans not read yet";
    EXPECT_EQ(pushes[2], panel);
}

struct VoltageCase {
    int mem, cpu, v12;
    const char *memText, *cpuText, *v12Text;
};

TEST_F(ReadoutFixture, VoltageConversions) {
    // Each row sets only the three voltage bytes. The chipset text comes from the fixture's 1.299,
    // rounded to two decimals as 1.30.
    const VoltageCase cases[] = {
        {0, 92, 114, "-0.02", "1.47", "12.04"},
        {1, 255, 255, "-0.01", "4.08", "26.93"},
        {255, 0, 0, "4.06", "0.00", "0.00"},
    };
    for (const auto& c : cases) {
        TickBytes bytes;
        bytes.mem = c.mem, bytes.cpu = c.cpu, bytes.v12 = c.v12;
        Script(bytes);
        readout.RefreshReadings();
        EXPECT_EQ(panel.m_strMemVolt, c.memText) << c.mem;
        EXPECT_EQ(panel.m_strCpuVolt, c.cpuText) << c.cpu;
        EXPECT_EQ(panel.m_str12V, c.v12Text) << c.v12;
        EXPECT_EQ(panel.m_strChipsetVolt, "1.30");
    }
}

TEST_F(ReadoutFixture, TemperaturesAreUnsignedBytes) {
    TickBytes bytes;
    bytes.cpuTemp = 200, bytes.sysTemp = 255;
    Script(bytes);
    readout.RefreshReadings();
    // Bytes above 127 show as 200 and 255, not as negative numbers.
    EXPECT_EQ(panel.m_nCpuTemp, 200);
    EXPECT_EQ(panel.m_nSysTemp, 255);
}

TEST_F(ReadoutFixture, UnknownChipsetVoltageShowsNothing) {
    chipset.reset();
    Script({});
    readout.RefreshReadings();
    // An empty optional gives an empty string, not a zero voltage.
    EXPECT_EQ(panel.m_strChipsetVolt, "");
}

struct FanCase {
    int divisors, shifts, count;
    std::string text;
};

TEST_F(ReadoutFixture, FanSpeedsForBothFans) {
    // With divisor 1, count 223 gives 1350000 / 223 = 6053, counts 224 and 255 show the stopped
    // text, and count 0 shows the no-reading text whatever the divisor. 0xF0 gives both codes 3,
    // divisor 8, so 135 reads 1250; 0x60 in 0x5D shifts both codes to 1, divisor 2, giving 5000.
    const FanCase cases[] = {
        {0x00, 0x00, 223, "6053"},
        {0x00, 0x00, 224, SensorPanel::kStoppedText},
        {0x00, 0x00, 255, SensorPanel::kStoppedText},
        {0xF0, 0x00, 135, "1250"}, // divisor 8 for both
        {0xF0, 0x60, 135, "5000"}, // shift bits set: divisor 2 for both
        {0x00, 0x00, 0, SensorPanel::kNoReadingText},
        {0xF0, 0x00, 0, SensorPanel::kNoReadingText},
    };
    for (const auto& c : cases) {
        TickBytes bytes;
        bytes.divisors = c.divisors, bytes.shifts = c.shifts;
        bytes.sysCount = bytes.cpuCount = c.count;
        Script(bytes);
        readout.RefreshReadings();
        EXPECT_EQ(panel.m_strSysFan, c.text) << c.divisors << " " << c.shifts << " " << c.count;
        EXPECT_EQ(panel.m_strCpuFan, c.text) << c.divisors << " " << c.shifts << " " << c.count;
    }
}

struct DivisorBitsCase {
    int divisors, shifts; // registers 0x47 and 0x5D
    int sysDivisor, cpuDivisor;
};

// The system fan's divisor code is 0x47 bits 7-6, the CPU fan's bits 5-4; 0x5D bit 6 (system)
// or bit 5 (CPU) shifts that fan's code one place further, dropping its low bit. Divisors are
// 1 << code, and a fan counting 135 turns at 1350000 / (135 * divisor) rpm.
TEST_F(ReadoutFixture, EachFanTakesItsDivisorFromItsOwnBits) {
    constexpr int kCount = 135;
    // In the second row, 0xF0 gives both fans code 3, and 0x40 shifts only the system code to 1,
    // divisor 2, so it reads 1350000 / 270 = 5000 rpm while the CPU fan keeps divisor 8 and reads
    // 1250 rpm.
    const DivisorBitsCase cases[] = {
        {0x60, 0x00, 2, 4}, // codes 01 and 10
        {0xF0, 0x40, 2, 8}, // system 11 shifted: 1; CPU 11
        {0xF0, 0x20, 8, 2}, // system 11; CPU 11 shifted: 1
        {0x90, 0x60, 2, 1}, // codes 10 and 01, both shifted: 1 and 0
        {0x40, 0x00, 2, 1}, // codes 01 and 00
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << "0x47=" << c.divisors << " 0x5D=" << c.shifts);
        TickBytes bytes;
        bytes.divisors = c.divisors, bytes.shifts = c.shifts;
        bytes.sysCount = bytes.cpuCount = kCount;
        Script(bytes);
        readout.RefreshReadings();
        EXPECT_EQ(panel.m_strSysFan, std::to_string(1350000 / (kCount * c.sysDivisor)));
        EXPECT_EQ(panel.m_strCpuFan, std::to_string(1350000 / (kCount * c.cpuDivisor)));
    }
}

// A fresh panel holds zero temperatures, the fixed no-fan text for both fans and empty voltages,
// and EachGroupPushesThePanelOnce relies on these as its before values.
TEST(SensorPanel, InitialValues) {
    const SensorPanel panel;
    EXPECT_EQ(panel.m_nCpuTemp, 0);
    EXPECT_EQ(panel.m_nSysTemp, 0);
    EXPECT_EQ(panel.m_strCpuFan, "没有风扇");
    EXPECT_EQ(panel.m_strSysFan, "没有风扇");
    for (const auto* text :
         {&panel.m_strCpuVolt, &panel.m_str12V, &panel.m_strMemVolt, &panel.m_strChipsetVolt}) {
        EXPECT_EQ(*text, "");
    }
}

} // namespace
