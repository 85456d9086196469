/*
 * Checks that ParseListenAddress accepts host:port with a plain decimal port from 0 to 65535 and
 * bracketed IPv6 hosts, and rejects everything else. It also checks that FormatListenAddress
 * writes each accepted text back exactly as it was given.
 */
#include "platform/ListenAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ListenAddressTest, HostColonPort) {
    struct AddressCase {
        std::string text;
        bool valid;
        std::string host;
        std::uint16_t port;
    };
    // The rejected rows cover a port above 65535, a sign, trailing letters, a space, a missing
    // port or host, a bare number, an unbracketed or unclosed IPv6 host and empty brackets.
    const AddressCase cases[] = {
        {"127.0.0.1:9310", true, "127.0.0.1", 9310},
        {"0.0.0.0:9310", true, "0.0.0.0", 9310},
        {"localhost:80", true, "localhost", 80},
        {"127.0.0.1:0", true, "127.0.0.1", 0},
        {"127.0.0.1:65535", true, "127.0.0.1", 65535},
        {"[::1]:9310", true, "::1", 9310},
        {"[::]:9310", true, "::", 9310},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:-1", false, "", 0},
        {"127.0.0.1:+80", false, "", 0},
        {"127.0.0.1:80x", false, "", 0},
        {"127.0.0.1: 80", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {"127.0.0.1", false, "", 0},
        {":9310", false, "", 0},
        {"9310", false, "", 0},
        {"::1:9310", false, "", 0},
        {"[::1:9310", false, "", 0},
        {"[]:9310", false, "", 0},
        {"", false, "", 0},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<ListenAddress> address = ParseListenAddress(c.text);
        ASSERT_EQ(address.has_value(), c.valid);
        if (address) {
            EXPECT_EQ(address->host, c.host);
            EXPECT_EQ(address->port, c.port);
            // A round trip: parsing strips the brackets from an IPv6 host, and formatting must put
            // them back.
            EXPECT_EQ(FormatListenAddress(*address), c.text);
        }
    }
}

} // namespace
