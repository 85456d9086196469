#include "settings/TextPosition.h"

#include <algorithm>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A UTF-8 continuation byte (10xxxxxx) continues the character before it.
constexpr unsigned kContinuationMask = 0xC0;
constexpr unsigned kContinuationBits = 0x80;

bool StartsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & kContinuationMask) != kContinuationBits;
}

} // namespace

TextPosition PositionAt(std::string_view text, std::size_t offset) {
    TextPosition position;
    std::string_view before = text.substr(0, std::min(offset, text.size()));
    if (before.starts_with(kByteOrderMark)) {
        before.remove_prefix(kByteOrderMark.size());
    }
    for (const char byte : before) {
        if (byte == '\n') {
            ++position.line;
            position.column = 1;
        } else if (StartsCharacter(byte)) {
            ++position.column;
        }
    }
    return position;
}
