#pragma once

#include "readings/Alarms.h"
#include "readings/History.h"

#include <windows.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What the history plots show at one paint.
struct PlotScene {
    const HistoryQueryResult& columns; // one value per pixel column of the data area
    TimeMs from;                       // the left edge of the data area
    TimeMs to;                         // its right edge
    std::array<AlarmStatus, kAlarmCount> alarms;
    std::optional<TimeMs> lastSetting; // the last voltage setting made
    std::span<const TimeMs> journaled; // the voltage journal's settings
};

// Polylines for one PolyPolyline call, their storage kept from call to call.
struct PolylineBuffer {
    std::vector<POINT> points;
    std::vector<DWORD> counts; // points per polyline

    void Clear() {
        points.clear();
        counts.clear();
    }
    void Draw(HDC dc) const {
        if (!counts.empty()) {
            PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(counts.size()));
        }
    }
    // Shifts every point a row down.
    void MoveDown() {
        for (POINT& point : points) {
            ++point.y;
        }
    }
};

// Draws the three stacked plots (temperatures, voltages with +12 V on its own axis at the
// right, fan speeds) over one time axis: per pixel column each reading's minimum-maximum band
// and its average line, broken where there is no value; grid and labels; the limits of active
// alarms as dashed lines; the last voltage setting as a dotted upright line; each journaled
// setting as a small mark hanging from the top of the data area.
class HistoryPlotPainter {
public:
    // One of the three plots: its title and the readings on its axes.
    struct Plot;

    HistoryPlotPainter();
    ~HistoryPlotPainter();
    HistoryPlotPainter(const HistoryPlotPainter&) = delete;
    HistoryPlotPainter& operator=(const HistoryPlotPainter&) = delete;

    // The data area for a client rectangle `client` with text in `font`; the columns to query
    // are its width.
    RECT DataArea(HDC dc, HFONT font, const RECT& client) const;
    // Paints the whole of `client`.
    void Paint(HDC dc, HFONT font, const RECT& client, const PlotScene& scene);
    // Draws the lines for a window at `dpi`: the frame and the readings' lines and bands as thick
    // as the scale makes one pixel of the standard resolution.
    void UseDpi(UINT dpi);
    // The width of the lines drawn now.
    int LineWidth() const { return m_lineWidth; }

    // A reading's average line, its band and its alarm limits.
    struct Pens {
        HPEN line;
        HPEN band;
        HPEN limit;
    };

private:
    // One plot's data area on the device at one paint.
    struct Canvas;
    // The value scales of a plot's left axis and, when it has one, its right axis.
    struct Scales;

    void PaintPlot(HDC dc, const Plot& plot, const RECT& whole, const PlotScene& scene,
                   int lineHeight, bool timeLabels);
    // The header line: the title, then a swatch and a name per reading.
    void PaintLegend(HDC dc, const Plot& plot, const RECT& whole, int lineHeight) const;
    // Value grids and labels on both axes, the time grid with its labels when asked.
    Scales PaintGrids(const Canvas& canvas, const Plot& plot, bool timeLabels) const;
    void PaintFrame(const Canvas& canvas) const;
    // Each reading's band and average line, then its active alarms' limits.
    void PaintSeries(const Canvas& canvas, const Plot& plot, const Scales& scales);
    // The last voltage setting, when it falls in the time shown.
    void PaintSettingMarker(const Canvas& canvas) const;
    // A mark for each journaled setting in the time shown.
    void PaintJournalMarks(const Canvas& canvas) const;

    void CreateLinePens();
    void DeleteLinePens();

    int m_lineWidth = 1;
    HPEN m_frame;
    HPEN m_grid;
    HPEN m_marker;
    HBRUSH m_journalMark;
    HBRUSH m_background;
    std::wstring m_settingMark;
    std::array<Pens, kSensorCount> m_pens;
    std::array<std::wstring, kSensorCount> m_names;      // legend entries
    std::array<std::wstring, kSensorCount> m_rightNames; // the same, for the right axis
    PolylineBuffer m_lines;
};
