/*
 * Builds the banner table from ink runs. First every cell is given the background colour, then
 * each run overwrites its rows in one column. Each cell is stored as its colour minus a term that
 * depends on its position.
 */
#include "paint/BannerPicture.h"

namespace {

std::uint32_t Scrambled(std::uint32_t colour, BannerKey key, std::uint32_t x, std::uint32_t y) {
    // Unsigned arithmetic wraps, so adding the same term back in ForEachBannerPixel restores the
    // colour exactly.
    return colour - key.positionMultiplier * x * y;
}

} // namespace

std::vector<std::uint32_t> ScrambleBannerPicture(std::span<const BannerInkRun> ink, BannerKey key,
                                                 std::uint32_t columns, std::uint32_t stride) {
    std::vector<std::uint32_t> table(1 + columns * stride);
    // With stride 500 and divisor d, word 0 holds 499 * d, which DecodeBannerStride turns back
    // into (499 * d + d) / d = 500.
    table[0] = (stride - 1) * key.strideDivisor;
    for (std::uint32_t x = 0; x < columns; ++x) {
        for (std::uint32_t y = 0; y < stride; ++y) {
            table[1 + x * stride + y] = Scrambled(kBannerBackground, key, x, y);
        }
    }
    for (const BannerInkRun& run : ink) {
        // Where runs overlap, a later run overwrites an earlier one.
        for (std::uint32_t y = run.firstRow; y < run.firstRow + run.rows; ++y) {
            table[1 + run.column * stride + y] = Scrambled(run.colour, key, run.column, y);
        }
    }
    return table;
}
