#pragma once

#include <cstddef>
#include <string_view>

// A place in a text as an editor shows it: 1-based line and column, the column counted in
// characters (UTF-8 sequences), a tab counting as one and a byte-order mark at the start as none.
struct TextPosition {
    int line = 1;
    int column = 1;

    bool operator==(const TextPosition&) const = default;
};

// The positions of bytes of one text, each found by going on from the one asked before: asked in
// increasing order, all of them together take one pass over the text.
class TextPositions {
public:
    explicit TextPositions(std::string_view text) : m_text(text) {}

    // The position of the byte at `offset`; an offset at the end is one past the last character
    // of the last line.
    TextPosition At(std::size_t offset);

private:
    std::string_view m_text;
    std::size_t m_offset = 0;
    TextPosition m_position;
};

// The position of the byte at `offset` in `text`, as TextPositions gives it.
TextPosition PositionAt(std::string_view text, std::size_t offset);
