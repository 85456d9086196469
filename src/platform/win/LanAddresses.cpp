/*
 * Lists this computer's IPv4 and IPv6 unicast addresses as text, taking only adapters that are up
 * and leaving out loopback and link-local addresses. The adapter list is read into one buffer,
 * retried when it has grown, and then walked adapter by adapter.
 */
#include "platform/LanAddresses.h"

// The socket headers first: iphlpapi.h's types need them.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <vector>

namespace {

constexpr ULONG kFirstBufferBytes = 16 * 1024;
constexpr int kAttempts = 3; // the list may grow between the size asked and the call

// The address as text, or empty for loopback, link-local and families other than IP.
std::string LanText(const SOCKADDR* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        const IN_ADDR ip = reinterpret_cast<const SOCKADDR_IN*>(address)->sin_addr;
        // In host order the prefix tests are plain: 127 in the top byte is loopback, and 0xA9FE in
        // the top two bytes is 169.254, the link-local range.
        const ULONG host = ntohl(ip.S_un.S_addr);
        if ((host >> 24) == 127 || (host >> 16) == 0xA9FE ||
            inet_ntop(AF_INET, &ip, text, sizeof text) == nullptr) {
            return {};
        }
        return text;
    }
    if (address->sa_family == AF_INET6) {
        const IN6_ADDR& ip = reinterpret_cast<const SOCKADDR_IN6*>(address)->sin6_addr;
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
    constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                             GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
    ULONG bytes = kFirstBufferBytes;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // On ERROR_BUFFER_OVERFLOW the call writes the size it needs into bytes, so the next pass
    // grows the buffer; after three overflows the result is still an overflow and an empty list is
    // returned.
    for (int attempt = 0; attempt < kAttempts && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(bytes);
        result =
            GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr,
                                 reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &bytes);
    }
    if (result != NO_ERROR) {
        return addresses;
    }
    // The adapters form a linked list inside buffer, so buffer must outlive the walk.
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter != nullptr; adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp) {
            continue;
        }
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            if (std::string text = LanText(unicast->Address.lpSockaddr); !text.empty()) {
                addresses.push_back(std::move(text));
            }
        }
    }
    return addresses;
}
