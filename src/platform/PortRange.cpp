/*
 * Writes a port range in lowercase hex, each end prefixed 0x.
 */
#include "platform/PortRange.h"

#include <sstream>

std::string HexText(const PortRange& range) {
    std::ostringstream text;
    text << std::hex << "0x" << range.first << "-0x" << range.last;
    return text.str();
}
