/*
 * Checks the exact port traffic of SmbusHost against a RecordingPortSpace that logs every out, in
 * and sleep, and answers ins from scripted values. A read or a write first sends address 0x9C and
 * the command, sleeping 10 ms after each. A write then sends its data byte, and both then send the
 * protocol (0x07 to read, 0x06 to write), wait 50 ms and read the status once. A read takes the
 * data byte only when that status counts as success. The parameterized cases pin down which status
 * bytes count as success.
 */
#include "hw/SmbusHost.h"
#include "support/RecordingPortSpace.h"
#include "support/SmbusTransactions.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

namespace {

// The set-up writes and sleeps before the protocol write.
std::vector<PortEvent> Setup(int command) {
    return {PortOut(kAddressPort, 0x9C), PortSleep(10), PortOut(kCommandPort, command),
            PortSleep(10)};
}

// `data` is empty for a failing read, whose trace must end at the status read.
std::vector<PortEvent> ReadTrace(int command, int status, std::optional<int> data) {
    auto trace = Setup(command);
    trace.insert(trace.end(),
                 {PortOut(kProtocolPort, 0x07), PortSleep(50), PortIn(kStatusPort, status)});
    if (data) {
        trace.push_back(PortIn(kDataPort, *data));
    }
    return trace;
}

std::vector<PortEvent> WriteTrace(int command, int value, int status) {
    auto trace = Setup(command);
    trace.insert(trace.end(),
                 {PortOut(kDataPort, value), PortSleep(10), PortOut(kProtocolPort, 0x06),
                  PortSleep(50), PortIn(kStatusPort, status)});
    return trace;
}

struct SmbusFixture : ::testing::Test {
    // Every test starts from a host whose `SetBase` has already run, so the trace holds only the
    // transaction under test.
    SmbusFixture() { smbus.SetBase(); }

    RecordingPortSpace io;
    SmbusHost smbus{io};
};

TEST_F(SmbusFixture, ReadByteTrace) {
    // Each scripted value is what the next read of that port returns.
    io.Script(kStatusPort, {kDone});
    io.Script(kDataPort, {0x5A});
    EXPECT_EQ(smbus.SmbusReadByte(0x12), 0x5A);
    EXPECT_EQ(io.trace, ReadTrace(0x12, kDone, 0x5A));
}

TEST_F(SmbusFixture, WriteByteTrace) {
    io.Script(kStatusPort, {kDone});
    EXPECT_TRUE(smbus.SmbusWriteByte(0x00, 0x80));
    EXPECT_EQ(io.trace, WriteTrace(0x00, 0x80, kDone));
}

struct WideArgumentCase {
    int command, value;
    int commandByte, valueByte; // the low 8 bits of each
};

// Only the low eight bits reach the ports: 0x112 sends 0x12, -1 sends 0xFF (two's complement), and
// 0x7FFF'FF12 sends 0x12. The trace is cleared and the status rescripted in every round, so each
// comparison covers one call only.
TEST_F(SmbusFixture, OnlyTheLowByteOfEachArgumentReachesThePorts) {
    const WideArgumentCase cases[] = {
        {0x112, 0x1B6, 0x12, 0xB6},
        {0x300, 0x100, 0x00, 0x00},
        {-1, -2, 0xFF, 0xFE},
        {0x7FFF'FF12, 0x4000'0009, 0x12, 0x09},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.command << " " << c.value);
        io.trace.clear();
        io.Script(kStatusPort, {kDone});
        EXPECT_TRUE(smbus.SmbusWriteByte(c.command, c.value));
        EXPECT_EQ(io.trace, WriteTrace(c.commandByte, c.valueByte, kDone));

        io.trace.clear();
        io.Script(kStatusPort, {kDone});
        io.Script(kDataPort, {0x44});
        EXPECT_EQ(smbus.SmbusReadByte(c.command), 0x44);
        EXPECT_EQ(io.trace, ReadTrace(c.commandByte, kDone, 0x44));
    }
}

struct StatusCase {
    int status;
    bool succeeds;
};

// Lets GoogleTest print a failing case as "status 0x9a" instead of the struct's raw bytes.
void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << "status 0x" << std::hex << c.status << std::dec;
}

// Success is DONE with a zero status code; the bits between do not matter.
const StatusCase kStatusCases[] = {
    {0x80, true},  {0xC0, true},  {0xE0, true},  {0x90, false}, // device address not acknowledged
    {0x91, false},                                              // device error
    {0x98, false},                                              // timeout
    {0x9A, false},                                              // busy
    {0x9F, false}, {0x00, false},                               // DONE missing
    {0x1A, false}, {0x10, false}, {0x40, false},
};

class SmbusStatusTest : public SmbusFixture, public ::testing::WithParamInterface<StatusCase> {};

// On failure the scripted 0x33 is never consumed, and the expected trace has no data-port read.
TEST_P(SmbusStatusTest, ReadSucceedsOnlyWhenDoneWithoutErrorAndElseLeavesTheDataUnread) {
    const StatusCase& c = GetParam();
    io.Script(kStatusPort, {c.status});
    io.Script(kDataPort, {0x33});
    const auto byte = smbus.SmbusReadByte(0x10);
    EXPECT_EQ(byte, c.succeeds ? std::optional(0x33) : std::nullopt) << std::hex << c.status;
    EXPECT_EQ(io.trace, ReadTrace(0x10, c.status, c.succeeds ? std::optional(0x33) : std::nullopt))
        << std::hex << c.status;
}

TEST_P(SmbusStatusTest, WriteSucceedsOnlyWhenDoneWithoutError) {
    const StatusCase& c = GetParam();
    io.Script(kStatusPort, {c.status});
    EXPECT_EQ(smbus.SmbusWriteByte(0x02, 0x09), c.succeeds) << std::hex << c.status;
    EXPECT_EQ(io.trace, WriteTrace(0x02, 0x09, c.status)) << std::hex << c.status;
}

// Names each instance after its status in upper-case hex, for example "Status9A", so a failure
// shows the byte it concerns.
INSTANTIATE_TEST_SUITE_P(Statuses, SmbusStatusTest, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) {
                             std::ostringstream name;
                             name << "Status" << std::hex << std::uppercase << info.param.status;
                             return name.str();
                         });

} // namespace
