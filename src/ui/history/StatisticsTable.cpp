/*
 * Fills a list view with a reading's statistics per row. Attach inserts the columns in Column
 * order and one row per sensor index, then shares out the widths. Show walks every sensor and
 * writes its four value cells through SetCell, which reads the cell back and writes only when the
 * text differs. All texts are GBK, converted to wide strings for the control.
 */
#include "ui/history/StatisticsTable.h"

#include "framework/Gbk.h"
#include "framework/TextLanguage.h"
#include "ui/text/SensorTexts.h"

#include <commctrl.h>

#include <array>
#include <optional>

namespace {

// Indexed by Column, kName to kAverage, and passed through ShownText when inserted.
constexpr std::array<const char*, StatisticsTable::kColumnCount> kHeadings = {
    "读数", "当前", "最小", "最大", "平均"};
// The name column's share of the width; the value columns share the rest equally.
constexpr int kNameColumnPercent = 32;
// A cell text of 64 or more characters reads back cut short, so it compares unequal and is written
// again at each Show.
constexpr int kCellLength = 64;

std::string RowName(Sensor sensor) {
    const SensorText& text = TextOf(sensor);
    return std::string(text.name) + " (" + std::string(text.unit) + ")";
}

// An unknown value shows kUnknownText; extraDecimals goes to FormatReading for known ones.
std::wstring ValueText(Sensor sensor, const std::optional<double>& value, int extraDecimals = 0) {
    return WideFromGbk(value ? FormatReading(sensor, *value, extraDecimals)
                             : StatisticsTable::kUnknownText);
}

} // namespace

void StatisticsTable::Attach(HWND list) {
    m_list = list;
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int column = 0; column < kColumnCount; ++column) {
        std::wstring heading = WideFromGbk(ShownText(kHeadings[column]));
        LVCOLUMNW columnInfo{};
        columnInfo.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
        columnInfo.fmt = column == kName ? LVCFMT_LEFT : LVCFMT_RIGHT;
        // The control copies the text on insert, so the local string may end with the loop.
        columnInfo.pszText = heading.data();
        columnInfo.iSubItem = column;
        ListView_InsertColumn(list, column, &columnInfo);
    }
    // Row i is the sensor whose value is i; Show finds a sensor's row through SensorIndex.
    for (int row = 0; row < kSensorCount; ++row) {
        std::wstring name = WideFromGbk(RowName(static_cast<Sensor>(row)));
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = name.data();
        ListView_InsertItem(list, &item);
    }
    FitColumns();
}

void StatisticsTable::FitColumns() {
    RECT client{};
    GetClientRect(m_list, &client);
    // For a 501-pixel list the name column gets 501 * 32 / 100 = 160 and each value column 341 / 4
    // = 85, one pixel left over.
    const int nameWidth = client.right * kNameColumnPercent / 100;
    ListView_SetColumnWidth(m_list, kName, nameWidth);
    for (int column = kCurrent; column < kColumnCount; ++column) {
        ListView_SetColumnWidth(m_list, column, (client.right - nameWidth) / (kColumnCount - 1));
    }
}

void StatisticsTable::Show(const Statistics& statistics) {
    for (const SensorInfo& info : g_sensors) {
        const SensorStatistics values = statistics.Of(info.sensor);
        const int row = SensorIndex(info.sensor);
        SetCell(row, kCurrent, ValueText(info.sensor, values.current));
        SetCell(row, kMin, ValueText(info.sensor, values.min));
        SetCell(row, kMax, ValueText(info.sensor, values.max));
        // The average shows one decimal more than the other values.
        SetCell(row, kAverage, ValueText(info.sensor, values.average, 1));
    }
}

std::wstring StatisticsTable::CellText(int row, int column) const {
    wchar_t text[kCellLength] = {};
    ListView_GetItemText(m_list, row, column, text, kCellLength);
    return text;
}

void StatisticsTable::SetCell(int row, int column, std::wstring text) {
    if (CellText(row, column) != text) {
        ListView_SetItemText(m_list, row, column, text.data());
    }
}
