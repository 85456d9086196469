#pragma once

#include "readings/Alarms.h"
#include "readings/History.h"

#include <windows.h>

#include <array>
#include <optional>
#include <string>

// What the history plots show at one paint.
struct PlotScene {
    const HistoryQueryResult& columns; // one value per pixel column of the data area
    TimeMs from;                       // the left edge of the data area
    TimeMs to;                         // its right edge
    std::array<AlarmStatus, kAlarmCount> alarms;
    std::optional<TimeMs> lastSetting; // the last voltage setting made
};

// Draws the three stacked plots (temperatures, voltages with +12 V on its own axis at the
// right, fan speeds) over one time axis: per pixel column each reading's minimum-maximum band
// and its average line, broken where there is no value; grid and labels; the limits of active
// alarms as dashed lines; the last voltage setting as a dashed upright line.
class HistoryPlotPainter {
public:
    HistoryPlotPainter();
    ~HistoryPlotPainter();
    HistoryPlotPainter(const HistoryPlotPainter&) = delete;
    HistoryPlotPainter& operator=(const HistoryPlotPainter&) = delete;

    // The data area for a client rectangle `client` with text in `font`; the columns to query
    // are its width.
    RECT DataArea(HDC dc, HFONT font, const RECT& client) const;
    // Paints the whole of `client`.
    void Paint(HDC dc, HFONT font, const RECT& client, const PlotScene& scene) const;

private:
    struct Pens {
        HPEN line;
        HPEN band;
        HPEN limit;
    };
    struct Plot;

    void PaintPlot(HDC dc, const Plot& plot, const RECT& area, const PlotScene& scene,
                   int lineHeight, bool timeLabels) const;

    HPEN m_frame;
    HPEN m_grid;
    HPEN m_marker;
    HBRUSH m_background;
    std::wstring m_settingMark;
    std::array<Pens, kSensorCount> m_pens;
    std::array<std::wstring, kSensorCount> m_names;      // legend entries
    std::array<std::wstring, kSensorCount> m_rightNames; // the same, for the right axis
};
