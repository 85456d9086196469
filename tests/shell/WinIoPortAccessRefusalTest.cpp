/*
 * Checks how WinIoPortIo reports why port access was refused. A folder without the library gives
 * DriverMissing, with the library's file name in the reason. A stub set to refuse gives
 * NotPermitted with some reason. A later granted InitializeWinIo on the same object resets both to
 * None and an empty reason.
 */
#include "WinIoStubMode.h"

#include "platform/win/WinIoPortIo.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The stub library refuses access when its mode says so.
class WinIoRefusal : public WinIoStubMode {};

TEST_F(WinIoRefusal, MissingLibraryIsReportedAsAMissingDriver) {
    const TempFolder empty;
    WinIoPortIo io(empty.Path().wstring());

    EXPECT_FALSE(io.InitializeWinIo());
    EXPECT_EQ(io.Refusal(), PortAccessRefusal::DriverMissing);
    EXPECT_NE(io.RefusalReason().find("WinIo64.dll"), std::string::npos) << io.RefusalReason();
}

TEST_F(WinIoRefusal, DriverThatRefusesIsReportedAsNotPermitted) {
    Set("refuse");
    WinIoPortIo io;

    EXPECT_FALSE(io.InitializeWinIo());
    EXPECT_EQ(io.Refusal(), PortAccessRefusal::NotPermitted);
    EXPECT_FALSE(io.RefusalReason().empty());
}

TEST_F(WinIoRefusal, GrantedAccessAfterARefusalClearsIt) {
    Set("refuse");
    WinIoPortIo io;
    ASSERT_FALSE(io.InitializeWinIo());

    // The mode can change between the two calls because the stub reads its environment variable
    // again on every InitializeWinIo.
    Set("grant");
    ASSERT_TRUE(io.InitializeWinIo());
    EXPECT_EQ(io.Refusal(), PortAccessRefusal::None);
    EXPECT_EQ(io.RefusalReason(), "");
}

} // namespace
