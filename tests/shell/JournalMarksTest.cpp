// The history plots mark each journaled voltage setting in the time shown at the top of every
// plot, and nothing outside it.
#include "ui/history/HistoryPlotPainter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr TimeMs kFrom = 1'000'000;
constexpr TimeMs kTo = kFrom + 300'000;

// Paints the plots with no readings and the journal's settings at `journaled` into a bitmap,
// and answers how many black pixels each column holds.
std::vector<int> BlackPerColumn(const std::vector<TimeMs>& journaled) {
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    const auto font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HistoryPlotPainter painter;
    const RECT client{0, 0, kWidth, kHeight};
    const HistoryQueryResult columns;
    painter.Paint(dc, font, client, {columns, kFrom, kTo, {}, std::nullopt, journaled});
    std::vector<int> black(kWidth, 0);
    for (int x = 0; x < kWidth; ++x) {
        for (int y = 0; y < kHeight; ++y) {
            black[static_cast<std::size_t>(x)] += GetPixel(dc, x, y) == RGB(0, 0, 0) ? 1 : 0;
        }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return black;
}

TEST(JournalMarks, EachSettingInTheTimeShownIsMarkedInEveryPlot) {
    const std::vector<int> bare = BlackPerColumn({});
    const TimeMs middle = kFrom + (kTo - kFrom) / 2;
    const std::vector<int> marked = BlackPerColumn({kFrom - 1, middle, kTo});
    std::vector<int> added;
    for (int x = 0; x < kWidth; ++x) {
        const auto column = static_cast<std::size_t>(x);
        if (marked[column] != bare[column]) {
            added.push_back(x);
        }
    }
    ASSERT_FALSE(added.empty()) << "the middle setting is marked";
    EXPECT_LE(added.back() - added.front(), 8) << "one mark, not one for the times outside";
    const int mid = added[added.size() / 2];
    const auto centre = static_cast<std::size_t>(mid);
    // A mark five pixels tall at the top of each of the three plots.
    EXPECT_GE(marked[centre] - bare[centre], 3 * 4);
    EXPECT_NEAR(mid, kWidth / 2, kWidth / 4) << "in the middle of the data area";
}

} // namespace
