#pragma once

#include <string>
#include <vector>

#include "platform/ListenAddress.h"

// This computer's addresses that other machines on its networks can use: every interface that
// is up, its IPv4 and IPv6 addresses as text (IPv6 without brackets), loopback and link-local
// ones left out. Empty when they cannot be read.
std::vector<std::string> LanAddresses();

// Whether `host` stands for every address of the computer: "0.0.0.0" or "::".
bool ListensOnAll(const std::string& host);

// Where a server bound to `bound` is reached from the network, as "host:port" (IPv6 in
// brackets): for 0.0.0.0 the IPv4 addresses of `lan`, for :: its IPv6 ones; nothing for any
// other host.
std::vector<std::string> LanListenAddresses(const ListenAddress& bound,
                                            const std::vector<std::string>& lan);
