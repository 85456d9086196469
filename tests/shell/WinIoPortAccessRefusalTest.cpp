#include "platform/win/WinIoPortIo.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The stub library beside the test executable refuses access when its mode says so.
struct WinIoRefusal : ::testing::Test {
    ~WinIoRefusal() override { SetEnvironmentVariableW(kModeVariable, nullptr); }

    static void Set(const wchar_t* mode) { SetEnvironmentVariableW(kModeVariable, mode); }

    static constexpr wchar_t kModeVariable[] = L"SORVANE_WINIO_STUB";
};

TEST_F(WinIoRefusal, MissingLibraryIsReportedAsAMissingDriver) {
    const TempFolder empty;
    WinIoPortIo io(empty.Path().wstring());

    EXPECT_FALSE(io.InitializeWinIo());
    EXPECT_EQ(io.Refusal(), PortAccessRefusal::DriverMissing);
    EXPECT_NE(io.RefusalReason().find("WinIo64.dll"), std::string::npos) << io.RefusalReason();
}

TEST_F(WinIoRefusal, DriverThatRefusesIsReportedAsNotPermitted) {
    Set(L"refuse");
    WinIoPortIo io;

    EXPECT_FALSE(io.InitializeWinIo());
    EXPECT_EQ(io.Refusal(), PortAccessRefusal::NotPermitted);
    EXPECT_FALSE(io.RefusalReason().empty());
}

TEST_F(WinIoRefusal, GrantedAccessAfterARefusalClearsIt) {
    Set(L"refuse");
    WinIoPortIo io;
    ASSERT_FALSE(io.InitializeWinIo());

    Set(L"grant");
    ASSERT_TRUE(io.InitializeWinIo());
    EXPECT_EQ(io.Refusal(), PortAccessRefusal::None);
    EXPECT_EQ(io.RefusalReason(), "");
}

} // namespace
