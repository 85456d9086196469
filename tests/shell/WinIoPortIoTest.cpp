/*
 * Checks WinIoPortIo against the stub library. Without the library, or with access refused,
 * InitializeWinIo fails; the test then expects writes to hand back their value and reads to give
 * 0. With access granted, each port keeps the byte written to it.
 */
#include "WinIoStubMode.h"

#include "platform/win/WinIoPortIo.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST_F(WinIoStubMode, MissingLibraryIsRefusedAccessAndPortsStayInert) {
    const TempFolder empty;
    WinIoPortIo io(empty.Path().wstring());

    EXPECT_FALSE(io.InitializeWinIo());
    EXPECT_EQ(io._outp(0x2E, 0x55), 0x55);
    EXPECT_EQ(io._inp(0x2E), 0);
}

TEST_F(WinIoStubMode, LibraryThatRefusesIsRefusedAccess) {
    Set("refuse");
    WinIoPortIo io;

    EXPECT_FALSE(io.InitializeWinIo());
}

TEST_F(WinIoStubMode, GrantedAccessWritesAndReadsSingleBytes) {
    Set("grant");
    WinIoPortIo io;
    ASSERT_TRUE(io.InitializeWinIo());

    // The test expects 0x19C to come back as its low byte 0x9C, and that byte to be what 0x1C44
    // reads back; port 0x295 was never written, so it reads 0.
    EXPECT_EQ(io._outp(0x1C44, 0x19C), 0x9C);
    EXPECT_EQ(io._outp(0x296, 0x80), 0x80);
    EXPECT_EQ(io._inp(0x1C44), 0x9C);
    EXPECT_EQ(io._inp(0x296), 0x80);
    EXPECT_EQ(io._inp(0x295), 0);
}

} // namespace
