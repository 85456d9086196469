/*
 * Picks the LAN addresses that a server bound to a wildcard host answers on and formats each as
 * host:port.
 */
#include "platform/LanAddresses.h"

namespace {

constexpr std::string_view kAllIpv4 = "0.0.0.0";
constexpr std::string_view kAllIpv6 = "::";

// Any colon marks IPv6: the lan list holds IPv6 without brackets, and IPv4 text has none.
bool IsIpv6(const std::string& address) {
    return address.find(':') != std::string::npos;
}

} // namespace

bool ListensOnAll(const std::string& host) {
    return host == kAllIpv4 || host == kAllIpv6;
}

std::vector<std::string> LanListenAddresses(const ListenAddress& bound,
                                            const std::vector<std::string>& lan) {
    std::vector<std::string> reached;
    if (!ListensOnAll(bound.host)) {
        return reached;
    }
    const bool ipv6 = bound.host == kAllIpv6;
    for (const std::string& address : lan) {
        if (IsIpv6(address) == ipv6) {
            reached.push_back(FormatListenAddress({address, bound.port}));
        }
    }
    return reached;
}
