/*
 * Tests a banner table and the routines that read and build it. Word 0 of a table holds the column
 * stride under the key's divisor. Each later word holds a pixel's colour less the key's multiplier
 * times x times y, laid out column after column. ForEachBannerPixel walks a fixed strip of such a
 * table and reports each pixel that is not near white at a shifted point. Paint records those
 * reports in order, so that whole runs can be compared. The hand-made fixture builds tables in the
 * same layout, and the shipped table is checked against the shipped ink runs.
 */
#include "paint/BannerPicture.h"

#include "paint/BannerInk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace {

// One reported pixel; the defaulted == lets EXPECT_EQ compare whole vectors of them.
struct Pixel {
    int x, y;
    std::uint32_t colour;
    bool operator==(const Pixel&) const = default;
};

// Gathers the callbacks in the order ForEachBannerPixel makes them, so the tests can check the
// visiting order as well as the set of pixels.
std::vector<Pixel> Paint(const std::uint32_t* table, BannerKey key) {
    std::vector<Pixel> drawn;
    ForEachBannerPixel(table, key, [&](int x, int y, std::uint32_t c) {
        drawn.push_back({x, y, c});
    });
    return drawn;
}

struct NearWhiteCase {
    std::uint32_t colour;
    bool nearWhite;
};

// A colour counts as near white when any of its low three bytes is 0xFB or more. A top byte of
// 0xFF or 0xFB alone does not make it near white.
TEST(BannerPicture, NearWhiteIsAnyColourByteAt251OrAboveAndIgnoresTheTopByte) {
    const NearWhiteCase cases[] = {
        {0x00FAFAFA, false}, {0x00FAFAFB, true}, {0x00FAFBFA, true},  {0x00FBFAFA, true},
        {0x00000000, false}, {0x00FFFFFF, true}, {0xFF000000, false}, {0xFFFAFAFA, false},
        {0xFB000000, false}, {0x00FF0000, true}, {0x0000FF00, true},  {0x000000FF, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsNearWhite(c.colour), c.nearWhite) << std::hex << c.colour;
    }
}

struct StrideCase {
    std::uint32_t word0, divisor, stride;
};

// Every case equals (word0 + divisor) / divisor taken in 32 bits. For example 0xFFFFFFFE + 5 wraps
// to 3, and 3 / 5 gives 0. Also 0x7FFFFFFF + 0x80000000 gives 0xFFFFFFFF, which divided without
// sign gives 1.
TEST(BannerPicture, StrideDecodesWithWrappingAdditionAndUnsignedDivision) {
    const StrideCase cases[] = {
        {499u * 40503u, 40503u, 500}, {0, 1, 1},          {10, 4, 3},
        {0xFFFFFFFF, 1, 0},           {0xFFFFFFFE, 5, 0}, {0x7FFFFFFF, 0x80000000, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeBannerStride(c.word0, c.divisor), c.stride)
            << c.word0 << " / " << c.divisor;
    }
}

// A hand-made table with its own key: every column 260 words, all background unless set.
struct HandMadeTable : ::testing::Test {
    static constexpr BannerKey kKey{3, 0x9E3779B9};
    static constexpr std::uint32_t kStride = 260;

    // Word 0 is (260 - 1) times the divisor, which the stride decoding turns back into 260. The
    // loops fill all 300 columns of 260 rows with background before any test sets its own pixels.
    HandMadeTable() : words(1 + 300 * kStride) {
        words[0] = (kStride - 1) * kKey.strideDivisor;
        for (std::uint32_t x = 0; x < 300; ++x) {
            for (std::uint32_t y = 0; y < kStride; ++y) {
                Set(x, y, 0x00FFFFFF);
            }
        }
    }

    void Set(std::uint32_t x, std::uint32_t y, std::uint32_t colour) {
        // Stores the colour less the position term, wrapping in 32 bits, so that adding multiplier
        // * x * y back on reading returns the colour.
        words[1 + x * kStride + y] = colour - kKey.positionMultiplier * x * y;
    }

    std::vector<std::uint32_t> words;
};

TEST_F(HandMadeTable, DrawsOnlyNonWhitePixelsOfTheStripAtShiftedClientPoints) {
    // The strip runs over columns 20 to 299 and rows 200 to 250, and it is drawn moved by (-5,
    // -17). So (20, 200) lands at (15, 183). 0x00FAFAFA is drawn, 0x00FAFAFB is near white and
    // skipped, and 0x7F000001 is drawn despite its top byte.
    Set(20, 200, 0x00112233);
    Set(20, 250, 0x00FAFAFA);
    Set(21, 200, 0x00FAFAFB);
    Set(299, 250, 0x7F000001);
    // Just outside the strip: never read.
    Set(19, 200, 0);
    Set(20, 199, 0);
    Set(20, 251, 0);

    EXPECT_EQ(
        Paint(words.data(), kKey),
        (std::vector<Pixel>{{15, 183, 0x00112233}, {15, 233, 0x00FAFAFA}, {294, 233, 0x7F000001}}));
}

TEST_F(HandMadeTable, VisitsColumnAfterColumnEachFromTopToBottom) {
    for (std::uint32_t x = 20; x <= 299; ++x) {
        for (std::uint32_t y = 200; y <= 250; ++y) {
            Set(x, y, x << 24 | y << 8); // the top byte plays no part in the near-white test
        }
    }
    // The strip is 280 columns by 51 rows. Index 51 is the first row of the second column, which
    // shows the walk goes down one column before moving right.
    const auto drawn = Paint(words.data(), kKey);

    ASSERT_EQ(drawn.size(), 280u * 51u);
    EXPECT_EQ(drawn[0], (Pixel{15, 183, 20u << 24 | 200 << 8}));
    EXPECT_EQ(drawn[1], (Pixel{15, 184, 20u << 24 | 201 << 8}));
    EXPECT_EQ(drawn[50], (Pixel{15, 233, 20u << 24 | 250 << 8}));
    EXPECT_EQ(drawn[51], (Pixel{16, 183, 21u << 24 | 200 << 8}));
    EXPECT_EQ(drawn.back(), (Pixel{294, 233, 299u << 24 | 250 << 8}));
}

TEST(BannerPicture, ShippedTableDecodesToAPictureOnAWhiteBackground) {
    // The shipped word 0 must decode to a stride of 500.
    EXPECT_EQ(DecodeBannerStride(g_dwBannerPixels[0], kBannerKey.strideDivisor), 500u);

    const auto drawn = Paint(g_dwBannerPixels, kBannerKey);
    // Most of the strip is background: more than 1000 pixels are drawn but fewer than half of the
    // 280 * 51.
    EXPECT_GT(drawn.size(), 1000u);
    EXPECT_LT(drawn.size(), 280u * 51u / 2);
    EXPECT_FALSE(drawn.front().x == 15 && drawn.front().y == 183) << "the corner is background";
    for (const auto& p : drawn) {
        ASSERT_EQ(p.colour >> 24, 0u) << p.x << "," << p.y;
    }
}

// Expected words for key {3, 5}. Word 0 is 6. At x = 1, y = 1 the ink 0x00ABCDEF less 5 gives
// 0x00ABCDEA. Background at (1, 2) and at (2, 1) loses 10, giving 0x00FFFFF5. At (2, 2), 7 less 20
// wraps to 0xFFFFFFF3.
TEST(BannerPicture, ScramblingWritesTheStrideAndEveryPixelLessItsPositionTerm) {
    // Three columns of three rows under key {3, 5}: word 0 is (3 - 1) * 3, and the word of column
    // x, row y is its colour - 5 * x * y, wrapping.
    const BannerKey key{3, 5};
    const BannerInkRun ink[] = {
        {0, 0, 2, 0x00123456}, {1, 1, 1, 0x00ABCDEF}, {2, 2, 1, 0x00000007}};
    EXPECT_EQ(ScrambleBannerPicture(ink, key, 3, 3),
              (std::vector<std::uint32_t>{6,                                  //
                                          0x00123456, 0x00123456, 0x00FFFFFF, // x = 0
                                          0x00FFFFFF, 0x00ABCDEA, 0x00FFFFF5, // x = 1
                                          0x00FFFFFF, 0x00FFFFF5, 0xFFFFFFF3}));
}

TEST(BannerPicture, ShippedTablePaintsTheShippedInkThatIsNotNearWhite) {
    // Builds the expected pixels from the ink runs: only cells inside the strip that are not near
    // white, moved by the banner shift. When two runs cover the same cell, the later run's colour
    // overwrites the earlier one in the map.
    std::map<std::pair<int, int>, std::uint32_t> expected;
    for (const BannerInkRun& run : BannerInk()) {
        for (std::uint32_t y = run.firstRow; y < run.firstRow + run.rows; ++y) {
            if (run.column >= kBannerFirstColumn && run.column <= kBannerLastColumn &&
                y >= kBannerFirstRow && y <= kBannerLastRow && !IsNearWhite(run.colour)) {
                expected[{run.column - kBannerShiftX, static_cast<int>(y) - kBannerShiftY}] =
                    run.colour;
            }
        }
    }
    std::map<std::pair<int, int>, std::uint32_t> painted;
    for (const Pixel& p : Paint(g_dwBannerPixels, kBannerKey)) {
        painted[{p.x, p.y}] = p.colour;
    }
    // A non-empty expectation keeps the map comparison from passing when both maps are empty.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(painted, expected);
}

} // namespace
