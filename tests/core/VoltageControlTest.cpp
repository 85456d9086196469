/*
 * Drives VoltageControl directly over a recording port space and checks the SMBus transactions
 * each setting makes. It also checks that a setting stops at its first failed transaction and how
 * the chipset voltage is read back from register 0x12. Regulator scripts the status port to
 * succeed a given number of times and then report kDeviceError, so one test can fail each
 * transaction in turn.
 */
#include "voltage/VoltageControl.h"
#include "hw/SmbusHost.h"
#include "support/RecordingPortSpace.h"
#include "support/SmbusTransactions.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int kDeviceError = 0x91;

// The regulator behind a recording port space: transactions succeed `successes` times, then
// fail; reads answer `bytes` in order.
struct Regulator {
    // With 8 successes no setting fails, since the longest makes five transactions.
    Regulator(int successes, std::initializer_list<int> bytes) {
        smbus.SetBase();
        for (int i = 0; i < successes; ++i) {
            io.Script(kStatusPort, {kDone});
        }
        io.Script(kStatusPort, {kDeviceError});
        io.Script(kDataPort, bytes);
    }

    std::vector<SmbusTransaction> Transactions() const { return DecodeSmbus(io.trace); }

    RecordingPortSpace io;
    SmbusHost smbus{io};
    VoltageControl control{smbus};
};

// A memory or chipset step: unlock, clear the field in 0x10, set it in 0x12.
std::vector<SmbusTransaction> Step(int read10, int write10, int read12, int write12) {
    return {SmbusWrite(0x1A, 0x00), SmbusRead(0x10, read10), SmbusWrite(0x10, write10),
            SmbusRead(0x12, read12), SmbusWrite(0x12, write12)};
}

struct SettingCase {
    const char* name;
    std::function<bool(VoltageControl&)> setting;
    std::initializer_list<int> bytes; // registers 0x10 and 0x12 as read
    std::vector<SmbusTransaction> expected;
};

auto SetCpu(int millivolts) {
    return [millivolts](VoltageControl& c) { return c.SetCpuVoltage(millivolts); };
}
auto SetMemory(int code) {
    return [code](VoltageControl& c) { return c.SetMemoryVoltage(code); };
}
auto SetChipset(int code) {
    return [code](VoltageControl& c) { return c.SetChipsetVoltage(code); };
}

// 1374 mV gets the same code as 1350. For chipset default from 0x5A and 0x0C, 0x10 becomes 0x5A &
// 0xCF = 0x4A and 0x12 becomes 0x0C | 0x30 = 0x3C, so only bits 5 and 4 change.
const SettingCase kSettingCases[] = {
    {"cpu 1350", SetCpu(1350), {}, CpuSetting(0x09)},
    {"cpu 1550", SetCpu(1550), {}, CpuSetting(0x01)},
    {"cpu 1374 truncates", SetCpu(1374), {}, CpuSetting(0x09)},
    {"cpu default",
     [](VoltageControl& c) { return c.SetCpuDefaultVoltage(); },
     {},
     {SmbusWrite(0x00, 0x00)}},
    {"memory +0.03", SetMemory(2), {0xFF, 0xB7}, Step(0xFF, 0xFC, 0xB7, 0xB6)},
    {"memory +0.09 clears the field", SetMemory(0), {0xFF, 0xB7}, Step(0xFF, 0xFC, 0xB7, 0xB4)},
    {"memory default", SetMemory(3), {0x00, 0x00}, Step(0x00, 0x00, 0x00, 0x03)},
    {"chipset +0.03", SetChipset(1), {0xFF, 0xB7}, Step(0xFF, 0xCF, 0xB7, 0x97)},
    {"chipset +0.09 clears the field", SetChipset(0), {0xFF, 0xB7}, Step(0xFF, 0xCF, 0xB7, 0x87)},
    {"chipset +0.06", SetChipset(2), {0x00, 0x00}, Step(0x00, 0x00, 0x00, 0x20)},
    {"chipset default keeps other bits", SetChipset(3), {0x5A, 0x0C}, Step(0x5A, 0x4A, 0x0C, 0x3C)},
};

TEST(VoltageControl, SettingsMakeTheirTransactionsInOrder) {
    for (const auto& c : kSettingCases) {
        Regulator regulator(8, c.bytes);
        EXPECT_TRUE(c.setting(regulator.control)) << c.name;
        EXPECT_EQ(regulator.Transactions(), c.expected) << c.name;
    }
}

// Failing the k-th transaction ends the setting there; a failed read leaves the data unread.
TEST(VoltageControl, ASettingStopsAtItsFirstFailedTransaction) {
    for (const auto& c : kSettingCases) {
        // With k successes, transaction k fails: k = 0 fails the unlock write or the single CPU
        // write, and the trace keeps only the transactions up to it.
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            Regulator regulator(static_cast<int>(k), c.bytes);
            EXPECT_FALSE(c.setting(regulator.control)) << c.name << " failing at " << k;
            auto expected = std::vector(c.expected.begin(), c.expected.begin() + k + 1);
            if (expected.back().kind == SmbusTransaction::Kind::Read) {
                expected.back().value.reset();
            }
            EXPECT_EQ(regulator.Transactions(), expected) << c.name << " failing at " << k;
        }
    }
}

// Bits 5 and 4 pick the voltage: 11 gives 1.237, 01 gives 1.267, 10 gives 1.299 and 00 gives
// 1.329; 0x10 and 0x97 share 01, so the other bits do not matter.
TEST(VoltageControl, ReadChipsetVoltageMapsBits5And4) {
    const struct {
        int byte;
        float volts;
    } cases[] = {{0x97, 1.267f}, {0xFF, 1.237f}, {0x00, 1.329f}, {0x20, 1.299f}, {0x10, 1.267f}};
    for (const auto& c : cases) {
        Regulator regulator(1, {c.byte});
        regulator.control.ReadChipsetVoltage();
        EXPECT_EQ(regulator.control.m_fChipsetVolt, c.volts) << std::hex << c.byte;
        EXPECT_EQ(regulator.Transactions(), std::vector{SmbusRead(0x12, c.byte)});
    }
}

// No success is scripted, so the read fails and the earlier known value is replaced by empty,
// whereas a failed chipset setting keeps it.
TEST(VoltageControl, FailedChipsetReadBackLeavesTheValueUnknown) {
    Regulator regulator(0, {0x97});
    regulator.control.m_fChipsetVolt = 1.299f;
    regulator.control.ReadChipsetVoltage();
    EXPECT_EQ(regulator.control.m_fChipsetVolt, std::nullopt);
}

} // namespace
