/*
 * Runs the program's hardware path against a simulated board and checks the board's port-level
 * behaviour. Most tests build the whole chain through `Board` (SmbusHost, HwMonitor,
 * VoltageControl and SensorReadout on one board) and read the values off the SensorPanel after
 * each tick. Other tests write the SMBus host ports directly to check transaction timing, latching
 * and status bytes. Simulated time moves only through `Advance` or `Sleep`, and the readings
 * depend on that time and on the seed. A fault given to `InjectFault` changes what the board
 * answers until `BoardFault::None` is injected.
 */
#include "sim/SimulatedBoard.h"
#include "hw/HardwareAddresses.h"
#include "hw/HwMonitor.h"
#include "hw/SmbusHost.h"
#include "monitor/SensorPanel.h"
#include "monitor/SensorReadout.h"
#include "res/resource.h"
#include "support/SmbusTransactions.h"
#include "voltage/VoltageCommand.h"
#include "voltage/VoltageControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Rounds to the nearest millivolt rather than truncating, because a double such as 1.46 × 1000 can
// come out as 1459.999…, which a plain cast would turn into 1459 instead of 1460.
int Millivolts(const std::string& text) {
    return static_cast<int>(std::lround(std::stod(text) * 1000));
}

// Grants port access and starts a transaction on the host controller.
void Start(SimulatedBoard& board, int address, int command, int protocol) {
    board.InitializeWinIo();
    board._outp(kAddressPort, address);
    board._outp(kCommandPort, command);
    // The protocol write goes last because it is what starts the transaction (see
    // `TransactionCompletesAfterItsBusTime`), and the transaction uses the address and command
    // already written.
    board._outp(kProtocolPort, protocol);
}

// The program's hardware path, started as the dialog starts it, on a simulated board.
struct Board {
    // The body runs after every member is built. It repeats the dialog's start-up steps so that
    // the chipset box has a value on the first tick, as `ReadingsArePlausibleAndDriftOverAnHour`
    // expects.
    explicit Board(std::uint32_t seed = 1) : board(seed) {
        board.InitializeWinIo();
        InitHardwareAddresses(smbus, monitor);
        control.ReadChipsetVoltage();
    }

    // One refresh tick, half a second after the last.
    void Tick() {
        // Moving the simulated clock before each refresh lets the readings drift and lets the
        // refresh's own SMBus and monitor traffic take simulated time.
        board.Advance(500);
        readout.RefreshReadings();
    }

    // Looks the resource id up and runs it the way the menu does. The id must name a known
    // command, because the result of the lookup is dereferenced without a check.
    bool Command(unsigned id) { return RunVoltageCommand(control, *FindVoltageCommand(id)); }

    // Members are built in declaration order, so `board` must stay first: `smbus` and `monitor`
    // are handed it in their initializers, and `control` and `readout` depend on those in turn.
    SimulatedBoard board;
    SmbusHost smbus{board};
    HwMonitor monitor{board};
    VoltageControl control{smbus};
    SensorPanel panel;
    SensorReadout readout{monitor, panel, control.m_fChipsetVolt, [] {}};
};

// The first tick shows the board's start-up values. Then 7200 half-second ticks (7200 × 0.5 s =
// 3600 s, one hour) must keep every reading inside its band.
TEST(SimulatedBoard, ReadingsArePlausibleAndDriftOverAnHour) {
    Board b;
    b.Tick();
    EXPECT_EQ(b.panel.m_strCpuVolt, "1.46");
    EXPECT_EQ(b.panel.m_strMemVolt, "2.60");
    EXPECT_EQ(b.panel.m_strChipsetVolt, "1.24");
    // The bounds start at the extremes, so the first tick sets both of them.
    int lowCpu = 255, highCpu = 0;
    for (int tick = 0; tick < 7200; ++tick) {
        b.Tick();
        const auto& p = b.panel;
        ASSERT_GE(p.m_nCpuTemp, 35);
        ASSERT_LE(p.m_nCpuTemp, 60);
        ASSERT_GE(p.m_nSysTemp, 30);
        ASSERT_LE(p.m_nSysTemp, 40);
        ASSERT_NEAR(std::stod(p.m_str12V), 12.0, 0.2);
        ASSERT_NEAR(std::stoi(p.m_strCpuFan), 3900, 1000);
        ASSERT_NEAR(std::stoi(p.m_strSysFan), 1850, 300);
        lowCpu = std::min(lowCpu, p.m_nCpuTemp);
        highCpu = std::max(highCpu, p.m_nCpuTemp);
    }
    EXPECT_GE(highCpu - lowCpu, 5) << "the load moves the CPU temperature";
}

TEST(SimulatedBoard, CpuVoltageReadingFollowsTheSetting) {
    Board b;
    // Checks nine settings, from 1350 to 1550 mV in 25 mV steps. The panel shows two decimals, so
    // a setting such as 1375 mV is already off by 5 mV in the text alone.
    for (int millivolts = 1350; millivolts <= 1550; millivolts += 25) {
        ASSERT_TRUE(b.control.SetCpuVoltage(millivolts));
        b.Tick();
        EXPECT_NEAR(Millivolts(b.panel.m_strCpuVolt), millivolts, 16) << millivolts;
    }
    // Returning to the default must bring back exactly the start-up text.
    ASSERT_TRUE(b.control.SetCpuDefaultVoltage());
    b.Tick();
    EXPECT_EQ(b.panel.m_strCpuVolt, "1.46");
}

TEST(SimulatedBoard, MemoryAndChipsetStepsTakeEffectIndependently) {
    // The codes are visited out of order, so each setting is taken from a different previous one.
    // Memory code 3 and chipset code 3 return to the start-up "2.60" and "1.24".
    const struct {
        int memoryCode, memoryStep, chipsetCode;
        const char* chipsetText;
    } cases[] = {{2, 30, 1, "1.27"}, {1, 60, 2, "1.30"}, {0, 90, 0, "1.33"}, {3, 0, 3, "1.24"}};
    Board b;
    for (const auto& c : cases) {
        ASSERT_TRUE(b.control.SetMemoryVoltage(c.memoryCode));
        b.control.m_fChipsetVolt = VoltageControl::ChipsetVoltage(c.chipsetCode);
        ASSERT_TRUE(b.control.SetChipsetVoltage(c.chipsetCode));
        b.Tick();
        EXPECT_NEAR(Millivolts(b.panel.m_strMemVolt), 2600 + c.memoryStep, 16) << c.memoryCode;
        EXPECT_EQ(b.panel.m_strChipsetVolt, c.chipsetText);

        // Clearing the value first shows that the read-back value comes from the board's register,
        // not from the value assigned just above.
        b.control.m_fChipsetVolt.reset();
        b.control.ReadChipsetVoltage();
        EXPECT_EQ(b.control.m_fChipsetVolt, VoltageControl::ChipsetVoltage(c.chipsetCode));
    }
}

TEST(SimulatedBoard, MenuCommandsReachTheRegulator) {
    Board b;
    ASSERT_TRUE(b.Command(ID_CPU_1540));
    ASSERT_TRUE(b.Command(ID_MEM_PLUS60));
    ASSERT_TRUE(b.Command(ID_CHIPSET_PLUS60));
    b.Tick();
    EXPECT_NEAR(Millivolts(b.panel.m_strCpuVolt), 1550, 16);
    EXPECT_NEAR(Millivolts(b.panel.m_strMemVolt), 2660, 16);
    EXPECT_EQ(b.panel.m_strChipsetVolt, "1.30");
}

// A refresh selects banks to read its sensors, so reading the byte back unchanged after a tick
// shows that the refresh puts back the bank it found. The bytes tried have the high bit both set
// and clear.
TEST(SimulatedBoard, BankRegisterReadsBackAndATickRestoresIt) {
    Board b;
    for (int bankByte : {0x80, 0x81, 0x82, 0x01, 0x07}) {
        b.monitor.WriteRegister(HwMonitor::kBankSelectRegister, bankByte);
        b.Tick();
        EXPECT_EQ(b.monitor.ReadRegister(HwMonitor::kBankSelectRegister), bankByte);
    }
}

// Inside 0x50–0x5F each bank has its own register: bank 0 keeps a written byte, while bank 1
// answers with the CPU temperature. 0x27 lies outside that range.
TEST(SimulatedBoard, Registers50To5FAreBanked) {
    Board b;
    b.Tick();
    b.monitor.SelectBank(0);
    b.monitor.WriteRegister(0x50, 0x5A);
    b.monitor.SelectBank(1);
    EXPECT_EQ(b.monitor.ReadRegister(0x50), b.panel.m_nCpuTemp);
    b.monitor.WriteRegister(0x50, 0x00);
    EXPECT_EQ(b.monitor.ReadRegister(0x50), b.panel.m_nCpuTemp) << "a reading ignores writes";
    EXPECT_EQ(b.monitor.ReadRegister(0x27), b.panel.m_nSysTemp) << "0x27 is in every bank";
    b.monitor.SelectBank(0);
    EXPECT_EQ(b.monitor.ReadRegister(0x50), 0x5A);
}

// While the transaction runs, the protocol port still reads 0x07 and the status reads 0. After 2
// ms of bus time the protocol port reads 0 and the status shows done (0x80), with the data
// latched.
TEST(SimulatedBoard, TransactionCompletesAfterItsBusTime) {
    SimulatedBoard board;
    Start(board, 0x9C, 0x12, 0x07);
    EXPECT_EQ(board._inp(kProtocolPort), 0x07);
    EXPECT_EQ(board._inp(kStatusPort), 0x00);
    board.Advance(2);
    EXPECT_EQ(board._inp(kProtocolPort), 0x00);
    EXPECT_EQ(board._inp(kStatusPort), 0x80);
    EXPECT_EQ(board._inp(kDataPort), 0xB7);
}

// Protocol 0x06 is the byte write used by `WriteTrace`, sending 0xB4 to register 0x12. The second
// start, made while the write runs, gets 0x1A at once, and the status then shows only the first
// transaction's completion. The final read of 0x12 shows that the write kept the command it
// latched.
TEST(SimulatedBoard, ARunningTransactionKeepsWhatItLatchedAndRefusesAnother) {
    SimulatedBoard board;
    board.InitializeWinIo();
    board._outp(kDataPort, 0xB4);
    Start(board, 0x9C, 0x12, 0x06);
    board._outp(kCommandPort, 0x10);
    board._outp(kProtocolPort, 0x07);
    EXPECT_EQ(board._inp(kStatusPort), 0x1A);
    board.Advance(2);
    EXPECT_EQ(board._inp(kStatusPort), 0x80);

    board._outp(kCommandPort, 0x12);
    board._outp(kProtocolPort, 0x07);
    board.Advance(2);
    EXPECT_EQ(board._inp(kStatusPort), 0x80);
    EXPECT_EQ(board._inp(kDataPort), 0xB4) << "the write went to 0x12";
}

// An unknown protocol fails at once with 0x99. A read of an unknown register fails only after its
// bus time, with device error 0x91.
TEST(SimulatedBoard, UnknownProtocolsAndRegistersFail) {
    SimulatedBoard board;
    Start(board, 0x9C, 0x12, 0x08);
    EXPECT_EQ(board._inp(kStatusPort), 0x99);
    board._outp(kCommandPort, 0x13);
    board._outp(kProtocolPort, 0x07);
    board.Advance(2);
    EXPECT_EQ(board._inp(kStatusPort), 0x91);
}

// Only 0x9C completes with 0x80. Every other address ends with 0x90, address not acknowledged.
TEST(SimulatedBoard, OnlyTheRegulatorsAddressIsAcknowledged) {
    SimulatedBoard board;
    for (int address : {0x9C, 0x9E, 0x9D, 0x5A}) {
        Start(board, address, 0x12, 0x07);
        board.Sleep(50);
        EXPECT_EQ(board._inp(kStatusPort), address == 0x9C ? 0x80 : 0x90) << std::hex << address;
    }
}

struct FaultCase {
    BoardFault fault;
    int status;
};

// A fresh `Board` for each fault keeps faults from carrying over between cases. With SMBus faults,
// every voltage setting fails with the fault's status. The chipset box empties once its value is
// unknown, while the CPU and memory texts stay as they were. Clearing the fault lets both setting
// and reading work again.
TEST(SimulatedBoard, SmbusFaultsFailEverySettingAndChangeNothing) {
    const FaultCase cases[] = {{BoardFault::NoDevice, 0x90},
                               {BoardFault::BusError, 0x91},
                               {BoardFault::ControllerBusy, 0x1A},
                               {BoardFault::StaleData, 0x98}};
    for (const auto& c : cases) {
        Board b;
        b.Tick();
        const SensorPanel before = b.panel;
        b.board.InjectFault(c.fault);

        EXPECT_FALSE(b.control.SetCpuVoltage(1550));
        EXPECT_EQ(b.board._inp(kStatusPort), c.status);
        EXPECT_FALSE(b.control.SetMemoryVoltage(0));
        EXPECT_FALSE(b.Command(ID_CHIPSET_PLUS90));
        EXPECT_EQ(b.control.m_fChipsetVolt, 1.237f) << "the failed command restores the value";
        b.control.ReadChipsetVoltage();
        EXPECT_EQ(b.control.m_fChipsetVolt, std::nullopt);

        b.Tick();
        EXPECT_EQ(b.panel.m_strCpuVolt, before.m_strCpuVolt);
        EXPECT_EQ(b.panel.m_strMemVolt, before.m_strMemVolt);
        EXPECT_EQ(b.panel.m_strChipsetVolt, "");

        b.board.InjectFault(BoardFault::None);
        EXPECT_TRUE(b.control.SetCpuVoltage(1550)) << "the board recovers";
        b.control.ReadChipsetVoltage();
        EXPECT_EQ(b.control.m_fChipsetVolt, 1.237f);
    }
}

TEST(SimulatedBoard, StaleDataLeavesThePreviousByteInTheDataRegister) {
    Board b; // the start-up read left 0xB7, register 0x12
    // A failed read must leave the data port as it was, so the previous transaction's byte is
    // still there.
    b.board.InjectFault(BoardFault::StaleData);
    EXPECT_EQ(b.smbus.SmbusReadByte(0x10), std::nullopt);
    EXPECT_EQ(b.board._inp(kDataPort), 0xB7);
}

// With the monitor chip gone, every register reads all ones, so the panel shows the readings that
// 0xFF converts to. The SMBus regulator is a separate device and still accepts settings.
TEST(SimulatedBoard, AbsentChipReadsAllOnes) {
    Board b;
    b.board.InjectFault(BoardFault::ChipAbsent);
    b.Tick();
    EXPECT_EQ(b.panel.m_nCpuTemp, 255);
    EXPECT_EQ(b.panel.m_nSysTemp, 255);
    EXPECT_EQ(b.panel.m_strCpuFan, SensorPanel::kStoppedText);
    EXPECT_EQ(b.panel.m_strSysFan, SensorPanel::kStoppedText);
    EXPECT_EQ(b.panel.m_strCpuVolt, "4.08");
    EXPECT_EQ(b.panel.m_strMemVolt, "4.06");
    EXPECT_EQ(b.panel.m_str12V, "26.93");
    EXPECT_TRUE(b.control.SetCpuVoltage(1350)) << "the SMBus still works";
}

// Without port access, both the monitor's data port and the SMBus status port read 0xFF.
TEST(SimulatedBoard, RefusedAccessLeavesThePortsFloating) {
    SimulatedBoard board;
    board.InjectFault(BoardFault::PortAccessRefused);
    EXPECT_FALSE(board.InitializeWinIo());
    board._outp(HwMonitor::kIndexPort, HwMonitor::kBankSelectRegister);
    EXPECT_EQ(board._inp(HwMonitor::kIndexPort + 1), 0xFF);
    EXPECT_EQ(board._inp(kStatusPort), 0xFF);
}

// 1200 ticks make ten simulated minutes. Boards with equal seeds must match on every tick, and
// seed 8 must differ from seed 7 on at least one tick.
TEST(SimulatedBoard, SameSeedSameReadings) {
    Board first(7), second(7), other(8);
    bool differs = false;
    for (int tick = 0; tick < 1200; ++tick) {
        first.Tick();
        second.Tick();
        other.Tick();
        ASSERT_EQ(first.panel, second.panel) << "tick " << tick;
        differs = differs || !(first.panel == other.panel);
    }
    EXPECT_TRUE(differs) << "another seed gives other readings";
}

} // namespace
