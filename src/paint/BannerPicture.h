#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The banner strip painted on the main dialog. The picture is stored column by column in
// g_dwBannerPixels, scrambled by position: word 0 encodes the column stride S as
// (S - 1) * strideDivisor, and the word for column x, row y (word 1 + x * S + y) holds
// colour - positionMultiplier * x * y, all in wrapping 32-bit arithmetic. Colours are
// colour references: red in the low byte, then green, then blue. The table is built when the
// program starts from the picture's ink (BannerInk.h), so that the program file carries only that.
extern const std::uint32_t* const g_dwBannerPixels;

struct BannerKey {
    std::uint32_t strideDivisor;
    std::uint32_t positionMultiplier;
};

// The key g_dwBannerPixels is scrambled with.
inline constexpr BannerKey kBannerKey{40503u, 0x045D9F3Bu};

// The picture's size, columns and rows per column (the stride), and its background colour
// (make_banner.py reads these).
inline constexpr std::uint32_t kBannerColumns = 300;
inline constexpr std::uint32_t kBannerStride = 500;
inline constexpr std::uint32_t kBannerBackground = 0x00FFFFFF;

// The part of the table a paint reads, and the shift from table position to client pixel.
inline constexpr std::uint32_t kBannerFirstColumn = 20;
inline constexpr std::uint32_t kBannerLastColumn = 299;
inline constexpr std::uint32_t kBannerFirstRow = 200;
inline constexpr std::uint32_t kBannerLastRow = 250;
inline constexpr int kBannerShiftX = 5;
inline constexpr int kBannerShiftY = 17;

// A colour with red, green or blue at this level or above is background and is not drawn.
inline constexpr std::uint32_t kNearWhiteLevel = 251;

// Rows firstRow to firstRow + rows - 1 of one column, all of one colour.
struct BannerInkRun {
    std::uint16_t column;
    std::uint16_t firstRow;
    std::uint16_t rows;
    std::uint32_t colour;
};

// The table (1 + columns * stride words) of a picture of the background colour painted over by
// ink, scrambled as described above.
std::vector<std::uint32_t> ScrambleBannerPicture(std::span<const BannerInkRun> ink, BannerKey key,
                                                 std::uint32_t columns, std::uint32_t stride);

constexpr std::uint32_t DecodeBannerStride(std::uint32_t word0, std::uint32_t strideDivisor) {
    return (word0 + strideDivisor) / strideDivisor;
}

constexpr bool IsNearWhite(std::uint32_t colour) {
    return (colour & 0xFF) >= kNearWhiteLevel || ((colour >> 8) & 0xFF) >= kNearWhiteLevel ||
           ((colour >> 16) & 0xFF) >= kNearWhiteLevel;
}

// Calls sink(clientX, clientY, colour) for every drawn pixel of the strip, column after column,
// each column from top to bottom.
template <class Sink>
void ForEachBannerPixel(const std::uint32_t* table, BannerKey key, Sink&& sink) {
    const std::uint32_t stride = DecodeBannerStride(table[0], key.strideDivisor);
    for (std::uint32_t x = kBannerFirstColumn; x <= kBannerLastColumn; ++x) {
        const std::uint32_t* column = table + 1 + x * stride;
        for (std::uint32_t y = kBannerFirstRow; y <= kBannerLastRow; ++y) {
            const std::uint32_t colour = column[y] + key.positionMultiplier * x * y;
            if (!IsNearWhite(colour)) {
                sink(static_cast<int>(x) - kBannerShiftX, static_cast<int>(y) - kBannerShiftY,
                     colour);
            }
        }
    }
}
