/*
 * Pins the two number-to-text functions. ShortestNumberText gives the fewest digits that strtod
 * reads back as the same double. FixedNumberText rounds the double's exact binary value to a given
 * count of decimals. Both keep a decimal point even while the C++ locale and the C library locale
 * are set to a decimal comma.
 */
#include "export/NumberText.h"
#include "support/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

TEST(NumberTextTest, ShortestTextIsTheFewestDigitsThatReadBack) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {47, "47"},       {1.264, "1.264"},
        {0.1, "0.1"},     {2500, "2500"},
        {-0.0, "-0"},     {-12.5, "-12.5"},
        {1e-07, "1e-07"}, {1e21, "1e+21"},
        {0.3, "0.3"},     {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortestNumberText(c.value), c.text);
    }
    // These extremes have no pinned text, so only the round trip is checked. 9007199254740993.0 is
    // not representable and the literal is already 2^53, so the text must read back as that.
    for (const double value :
         {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(), 1.0 / 3,
          9007199254740993.0}) {
        const std::string text = ShortestNumberText(value);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    }
}

TEST(NumberTextTest, FixedTextRoundsTheExactValue) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {47, 1, "47.0"},      {-0.5, 3, "-0.500"},
        {1.0005, 3, "1.000"}, // stored as 1.000499999...
        {1.2355, 3, "1.236"}, // stored as 1.235500000...04
        {0.0625, 3, "0.062"}, // an exact tie goes to the even digit
        {11.97, 0, "12"},     {1e20, 2, "100000000000000000000.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FixedNumberText(c.value, c.decimals), c.text) << c.value;
    }
}

TEST(NumberTextTest, TextsKeepThePointWhateverTheLocale) {
    const ScopedCommaDecimalLocale commaLocale;
    const ScopedCommaDecimalCLocale commaCLocale;
    ASSERT_EQ(commaCLocale.Problem(), "");
    char printed[16];
    // Proves the comma locale is in force, so the point in the expectations below comes from the
    // functions themselves.
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    ASSERT_STREQ(printed, "1,5") << "the C library writes a decimal comma";
    EXPECT_EQ(FixedNumberText(1234.5, 3), "1234.500");
    EXPECT_EQ(FixedNumberText(-0.25, 2), "-0.25");
    EXPECT_EQ(ShortestNumberText(1234.5), "1234.5");
}

} // namespace
