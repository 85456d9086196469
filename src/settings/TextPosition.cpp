/*
 * Turns byte offsets in a text into the line and column an editor shows, counting columns by UTF-8
 * lead bytes. A TextPositions keeps the offset and position it reached last, so increasing queries
 * walk on from there and an earlier one starts over.
 */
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

TextPosition TextPositions::At(std::size_t offset) {
    offset = std::min(offset, m_text.size());
    // Positions are only counted forwards, so an offset before the last one asked restarts the
    // walk from the text's start.
    if (offset < m_offset) {
        m_offset = 0;
        m_position = {};
    }
    if (m_offset < kByteOrderMark.size() && offset >= kByteOrderMark.size() &&
        m_text.starts_with(kByteOrderMark)) {
        m_offset = kByteOrderMark.size();
        m_position = {};
    }
    for (; m_offset < offset; ++m_offset) {
        const char byte = m_text[m_offset];
        if (byte == '\n') {
            ++m_position.line;
            m_position.column = 1;
        } else if (StartsCharacter(byte)) {
            ++m_position.column;
        }
    }
    return m_position;
}

TextPosition PositionAt(std::string_view text, std::size_t offset) {
    return TextPositions(text).At(offset);
}
