#pragma once

#include <cstdint>

// The banner strip painted on the main dialog. The picture is stored column by column in
// g_dwBannerPixels, scrambled by position: word 0 encodes the column stride S as
// (S - 1) * strideDivisor, and the word for column x, row y (word 1 + x * S + y) holds
// colour - positionMultiplier * x * y, all in wrapping 32-bit arithmetic. Colours are
// colour references: red in the low byte, then green, then blue.
extern const std::uint32_t g_dwBannerPixels[];

struct BannerKey {
    std::uint32_t strideDivisor;
    std::uint32_t positionMultiplier;
};

// The key g_dwBannerPixels is prepared with (make_banner.py reads these two numbers).
inline constexpr BannerKey kBannerKey{40503u, 0x045D9F3Bu};

// The part of the table a paint reads, and the shift from table position to client pixel.
inline constexpr std::uint32_t kBannerFirstColumn = 20;
inline constexpr std::uint32_t kBannerLastColumn = 299;
inline constexpr std::uint32_t kBannerFirstRow = 200;
inline constexpr std::uint32_t kBannerLastRow = 250;
inline constexpr int kBannerShiftX = 5;
inline constexpr int kBannerShiftY = 17;

// A colour with red, green or blue at this level or above is background and is not drawn.
inline constexpr std::uint32_t kNearWhiteLevel = 251;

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
