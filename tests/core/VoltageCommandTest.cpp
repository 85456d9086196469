/*
 * Checks the table of voltage commands. FindVoltageCommand looks one up by menu id or by rail and
 * value name. RunVoltageCommand runs it through VoltageControl and SmbusHost over a
 * RecordingPortSpace, whose trace DecodeSmbus turns into SMBus transactions. A CPU command is a
 * single write, while a memory or chipset command unlocks with a write to 0x1A and then rewrites
 * registers 0x10 and 0x12.
 */
#include "voltage/VoltageCommand.h"
#include "hw/SmbusHost.h"
#include "res/resource.h"
#include "support/RecordingPortSpace.h"
#include "support/SmbusTransactions.h"
#include "voltage/VoltageControl.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

namespace {

// Scripts the same status answer for five transactions, the most any command makes, plus the two
// data bytes the reads get. The tests pass 0x80 where a command must succeed and 0x90 or 0x9A
// where it must fail.
struct CommandRig {
    explicit CommandRig(int status) {
        smbus.SetBase();
        for (int i = 0; i < 5; ++i) {
            io.Script(kStatusPort, {status});
        }
        io.Script(kDataPort, {0xFF, 0xB7}); // registers 0x10 and 0x12
    }

    // An unknown id returns false without touching the ports.
    bool Run(unsigned id) {
        const auto* command = FindVoltageCommand(id);
        return command && RunVoltageCommand(control, *command);
    }

    RecordingPortSpace io;
    SmbusHost smbus{io};
    VoltageControl control{smbus};
};

// For example Memory(2) writes 0xFF & 0xFC = 0xFC to 0x10 and (0xB7 & 0xFC) | 2 = 0xB6 to 0x12;
// Chipset(1) writes 0xCF to 0x10 and 0x87 | 0x10 = 0x97 to 0x12.
std::vector<SmbusTransaction> Step(int keepMask, int bits) {
    return {SmbusWrite(0x1A, 0x00), SmbusRead(0x10, 0xFF), SmbusWrite(0x10, 0xFF & keepMask),
            SmbusRead(0x12, 0xB7), SmbusWrite(0x12, (0xB7 & keepMask) | bits)};
}

std::vector<SmbusTransaction> Memory(int code) {
    return Step(0xFC, code);
}
std::vector<SmbusTransaction> Chipset(int code) {
    return Step(0xCF, code << 4);
}

struct CommandCase {
    unsigned id;
    std::vector<SmbusTransaction> expected;
    std::optional<float> chipsetVolt; // the value shown afterwards; set only by chipset commands
};

// Chipset codes do not follow the menu order: +0.03 is code 1, +0.06 code 2, +0.09 code 0 and
// default 3. CPU codes fall from 9 at 1.340 to 1 at 1.540.
const CommandCase kCommandCases[] = {
    {ID_CPU_DEFAULT, {SmbusWrite(0x00, 0x00)}, std::nullopt},
    {ID_CPU_1340, CpuSetting(9), std::nullopt},
    {ID_CPU_1365, CpuSetting(8), std::nullopt},
    {ID_CPU_1390, CpuSetting(7), std::nullopt},
    {ID_CPU_1415, CpuSetting(6), std::nullopt},
    {ID_CPU_1440, CpuSetting(5), std::nullopt},
    {ID_CPU_1465, CpuSetting(4), std::nullopt},
    {ID_CPU_1490, CpuSetting(3), std::nullopt},
    {ID_CPU_1515, CpuSetting(2), std::nullopt},
    {ID_CPU_1540, CpuSetting(1), std::nullopt},
    {ID_MEM_DEFAULT, Memory(3), std::nullopt},
    {ID_MEM_PLUS30, Memory(2), std::nullopt},
    {ID_MEM_PLUS60, Memory(1), std::nullopt},
    {ID_MEM_PLUS90, Memory(0), std::nullopt},
    {ID_CHIPSET_DEFAULT, Chipset(3), 1.237f},
    {ID_CHIPSET_PLUS30, Chipset(1), 1.267f},
    {ID_CHIPSET_PLUS60, Chipset(2), 1.299f},
    {ID_CHIPSET_PLUS90, Chipset(0), 1.329f},
};

TEST(VoltageCommand, EachMenuIdRunsItsSetting) {
    std::set<unsigned> ids;
    for (const auto& c : kCommandCases) {
        CommandRig rig(0x80);
        EXPECT_TRUE(rig.Run(c.id)) << c.id;
        EXPECT_EQ(DecodeSmbus(rig.io.trace), c.expected) << c.id;
        EXPECT_EQ(rig.control.m_fChipsetVolt, c.chipsetVolt) << c.id;
        ids.insert(c.id);
    }
    // As many distinct ids as table entries means every command is covered and no two share an id.
    EXPECT_EQ(ids.size(), g_voltageCommands.size()) << "every command has its own id";
}

TEST(VoltageCommand, OtherIdsAreNoVoltageCommands) {
    for (unsigned id : {0u, unsigned(ID_FILE_EXIT), unsigned(ID_HELP_INSTRUCTIONS),
                        unsigned(ID_TRAY_SHOW), unsigned(ID_FILE_MINIMIZE)}) {
        EXPECT_EQ(FindVoltageCommand(id), nullptr) << id;
    }
}

// The failure comes on the first transaction, the unlock write, and the cached chipset value stays
// as it was, whether a number or empty.
TEST(VoltageCommand, FailedChipsetSettingKeepsThePreviousValue) {
    for (const std::optional<float> previous : {std::optional(1.299f), std::optional<float>()}) {
        CommandRig rig(0x90);
        rig.control.m_fChipsetVolt = previous;
        EXPECT_FALSE(rig.Run(ID_CHIPSET_PLUS30));
        EXPECT_EQ(rig.control.m_fChipsetVolt, previous);
        EXPECT_EQ(DecodeSmbus(rig.io.trace), std::vector{SmbusWrite(0x1A, 0x00)});
    }
}

TEST(VoltageCommand, FailedCpuOrMemorySettingReportsFailure) {
    for (unsigned id : {unsigned(ID_CPU_DEFAULT), unsigned(ID_CPU_1540), unsigned(ID_MEM_PLUS60)}) {
        CommandRig rig(0x9A);
        EXPECT_FALSE(rig.Run(id)) << id;
        EXPECT_EQ(DecodeSmbus(rig.io.trace).size(), 1u) << id;
    }
}

} // namespace

namespace {

TEST(VoltageCommand, RailAndValueNameExactlyTheMenuItems) {
    using Rail = VoltageCommand::Rail;
    const struct {
        Rail rail;
        const char* value;
        unsigned menuId;
    } known[] = {
        {Rail::Cpu, "default", ID_CPU_DEFAULT},      {Rail::Cpu, "1.340", ID_CPU_1340},
        {Rail::Cpu, "1.465", ID_CPU_1465},           {Rail::Cpu, "1.540", ID_CPU_1540},
        {Rail::Memory, "default", ID_MEM_DEFAULT},   {Rail::Memory, "+0.09", ID_MEM_PLUS90},
        {Rail::Chipset, "+0.03", ID_CHIPSET_PLUS30}, {Rail::Chipset, "+0.06", ID_CHIPSET_PLUS60},
    };
    for (const auto& k : known) {
        const VoltageCommand* command = FindVoltageCommand(k.rail, k.value);
        ASSERT_NE(command, nullptr) << k.value;
        EXPECT_EQ(command, FindVoltageCommand(k.menuId)) << k.value;
    }
    const struct {
        Rail rail;
        const char* value;
    } unknown[] = {{Rail::Cpu, "1.35"},     {Rail::Cpu, "+0.03"},       {Rail::Memory, "1.340"},
                   {Rail::Memory, "+0.12"}, {Rail::Chipset, "Default"}, {Rail::Chipset, ""}};
    for (const auto& u : unknown) {
        EXPECT_EQ(FindVoltageCommand(u.rail, u.value), nullptr) << u.value;
    }
}

} // namespace
