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

// The position of the byte at `offset` in `text`; an offset at the end is one past the last
// character of the last line.
TextPosition PositionAt(std::string_view text, std::size_t offset);
