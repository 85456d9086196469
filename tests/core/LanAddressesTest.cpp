/*
 * Checks LanListenAddresses, which turns a listen address and a list of the computer's addresses
 * into host:port names reachable on the network. Also checks that LanAddresses leaves out loopback
 * and link-local addresses.
 */
#include "platform/LanAddresses.h"

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> kLan{"192.168.1.20", "2001:db8::7", "10.0.0.5"};

TEST(LanAddressesTest, AServerOnEveryAddressIsNamedByTheAddressesOfItsFamily) {
    struct Case {
        std::string host;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"0.0.0.0", {"192.168.1.20:9310", "10.0.0.5:9310"}},
        {"::", {"[2001:db8::7]:9310"}},
        {"127.0.0.1", {}},
        {"192.168.1.20", {}},
        {"localhost", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(LanListenAddresses({c.host, 9310}, kLan), c.expected);
    }
}

TEST(LanAddressesTest, TheComputersAddressesLeaveOutLoopbackAndLinkLocal) {
    for (const std::string& address : LanAddresses()) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(address.starts_with("127.")) << "loopback";
        EXPECT_NE(address, "::1");
        EXPECT_FALSE(address.starts_with("169.254.")) << "IPv4 link-local";
        EXPECT_FALSE(address.starts_with("fe80:")) << "IPv6 link-local";
    }
}

} // namespace
