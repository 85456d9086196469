/*
 * Checks that IopermPortIo refuses port access when its port listing shows a driver holding the
 * board's ports, or when the listing cannot be read. It also checks that a refused object answers
 * port reads and writes without touching hardware. The fixture writes a listing into a temporary
 * folder and hands its path to the constructor, so the checks run against test text. Refusal and
 * RefusalReason stay empty until InitializeWinIo is called. The file is built only for x86 Linux.
 */
#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))

#include "platform/linux/IopermPortIo.h"
#include "support/TempFolder.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A port listing of the test's own in place of the kernel's. Every case here is refused before
// any port is asked for, so nothing reaches the hardware.
struct PortListing : ::testing::Test {
    std::filesystem::path Write(const std::string& text) {
        const auto path = folder.Path() / "ioports";
        WriteWholeFile(path, text);
        return path;
    }

    static void ExpectInert(IopermPortIo& io) {
        // Expects a write to give back only the low byte of its value (0x1C5 gives 0xC5) and every
        // read to give 0, for ports in both board ranges.
        EXPECT_EQ(io._outp(0x295, 0x1C5), 0xC5);
        EXPECT_EQ(io._inp(0x296), 0);
        EXPECT_EQ(io._inp(0x1C40), 0);
    }

    TempFolder folder;
};

TEST_F(PortListing, DriverHoldingThePortsRefusesAccessNamingIt) {
    const struct {
        const char* listing;
        const char* driver;
        const char* ports;
    } cases[] = {
        {"0000-0cf7 : PCI Bus 0000:00\n  0290-0297 : it87\n", "it87", "0x295-0x296"},
        {"0d00-ffff : PCI Bus 0000:00\n  1c40-1c5f : 0000:00:1f.3\n    1c40-1c5f : i801_smbus\n",
         "i801_smbus", "0x1c40-0x1c4f"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.driver);
        IopermPortIo io(Write(entry.listing));

        EXPECT_FALSE(io.InitializeWinIo());
        EXPECT_EQ(io.Refusal(), PortAccessRefusal::ClaimedByDriver);
        EXPECT_NE(io.RefusalReason().find(entry.driver), std::string::npos) << io.RefusalReason();
        // The reason gives the requested range in lowercase hex, not the driver's wider listed
        // range: 0290-0297 in the listing yields 0x295-0x296 in the text.
        EXPECT_NE(io.RefusalReason().find(entry.ports), std::string::npos) << io.RefusalReason();
        ExpectInert(io);
    }
}

TEST_F(PortListing, UnreadableListingRefusesAccess) {
    // A listing that cannot be read counts as NotPermitted, and the reason names the path that
    // failed.
    IopermPortIo io(folder.Path() / "absent");

    EXPECT_FALSE(io.InitializeWinIo());
    EXPECT_EQ(io.Refusal(), PortAccessRefusal::NotPermitted);
    EXPECT_NE(io.RefusalReason().find("absent"), std::string::npos) << io.RefusalReason();
    ExpectInert(io);
}

TEST_F(PortListing, NothingIsRefusedBeforeAccessIsAskedFor) {
    IopermPortIo io(Write("0295-0296 : it87\n"));

    EXPECT_EQ(io.Refusal(), PortAccessRefusal::None);
    EXPECT_EQ(io.RefusalReason(), "");
    ExpectInert(io);
}

} // namespace

#endif
