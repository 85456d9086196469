#pragma once

#include "readings/Statistics.h"

#include <windows.h>

#include <string>

// The history window's statistics as a list view: a row per reading (its name and unit), and
// the columns 当前 / 最小 / 最大 / 平均. A value that is not known shows as kUnknownText.
class StatisticsTable {
public:
    enum Column { kName, kCurrent, kMin, kMax, kAverage, kColumnCount };
    static constexpr const char* kUnknownText = "--";

    // Sets up the list view `list`: its columns and a row per reading, in sensor order.
    void Attach(HWND list);
    // Shows `statistics`; only cells whose text changes are redrawn.
    void Show(const Statistics& statistics);
    // Shares the list's width out among the columns.
    void FitColumns();

private:
    std::wstring CellText(int row, int column) const;
    void SetCell(int row, int column, std::wstring text);

    HWND m_list = nullptr;
};
