/*
 * Lists the text form of each IPv4 and IPv6 address on interfaces that are up, leaving out
 * loopback and link-local ones. LanAddresses walks the getifaddrs list and hands each address to
 * LanText, which filters and formats it. The list is freed before the result is returned.
 */
#include "platform/LanAddresses.h"

#include <cstdint>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

// The address as text, or empty for loopback, link-local and families other than IP.
std::string LanText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        const in_addr ip = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
        const std::uint32_t host = ntohl(ip.s_addr);
        const bool loopback = (host >> 24) == 127;
        const bool linkLocal = (host >> 16) == 0xA9FE; // 169.254/16
        if (loopback || linkLocal || inet_ntop(AF_INET, &ip, text, sizeof text) == nullptr) {
            return {};
        }
        return text;
    }
    if (address->sa_family == AF_INET6) {
        const in6_addr& ip = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&ip) || IN6_IS_ADDR_LINKLOCAL(&ip) ||
            inet_ntop(AF_INET6, &ip, text, sizeof text) == nullptr) {
            return {};
        }
        return text;
    }
    return {};
}

} // namespace

std::vector<std::string> LanAddresses() {
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    // A failed getifaddrs gives an empty list, the same answer as a machine with no usable
    // address.
    if (getifaddrs(&list) != 0) {
        return addresses;
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface with several addresses appears once per address, so each address can add
        // its own entry.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        if (std::string text = LanText(entry->ifa_addr); !text.empty()) {
            addresses.push_back(std::move(text));
        }
    }
    freeifaddrs(list);
    return addresses;
}
