/*
 * Reads the computer's name through gethostname.
 */
#include "platform/HostName.h"

#include <array>
#include <climits>
#include <unistd.h>

std::string HostName() {
    // The zeroed extra byte keeps the name terminated even when it is cut short.
    std::array<char, HOST_NAME_MAX + 1> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}
