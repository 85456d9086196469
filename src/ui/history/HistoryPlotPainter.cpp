/*
 * Paints the history plots (temperatures, voltages and fan speeds) from a PlotScene into a device
 * context. Paint splits the data area into equal plots stacked top to bottom, and PaintPlot draws
 * each one in a fixed order: legend, value and time grids, frame, each sensor's min–max band,
 * average line and alarm limits, then the setting marker and the journal marks on top. The GDI
 * pens and brushes are created once and kept; UseDpi recreates only the line-width pens when the
 * width changes. One polyline buffer, m_lines, is reused by every series so that painting does not
 * allocate each time.
 */
#include "ui/history/HistoryPlotPainter.h"

#include "framework/Gbk.h"
#include "framework/TextLanguage.h"
#include "framework/WindowDpi.h"
#include "ui/history/PlotAxis.h"
#include "ui/text/SensorTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Indexed by SensorIndex and by the sensor's position, so the order must follow Sensor's values.
constexpr std::array<COLORREF, kSensorCount> kSensorColours = {
    RGB(214, 39, 40),   // CPU temperature
    RGB(255, 127, 14),  // system temperature
    RGB(31, 119, 180),  // CPU voltage
    RGB(44, 160, 44),   // memory voltage
    RGB(148, 103, 189), // +12 V
    RGB(23, 190, 207),  // chipset voltage
    RGB(227, 119, 194), // CPU fan
    RGB(140, 86, 75),   // system fan
};
// How far a band's colour goes from the line's colour towards white, in 1/256.
constexpr int kBandLightening = 160;
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kFrameColour = RGB(128, 128, 128);
constexpr COLORREF kGridColour = RGB(225, 225, 225);
constexpr COLORREF kMarkerColour = RGB(0, 0, 0);
constexpr COLORREF kTextColour = RGB(0, 0, 0);
// The average line is drawn this many rows thick, one pixel-wide pass a row: a wide pen costs
// the platform's drawing many times as much.
constexpr int kLineRows = 2;

constexpr int kPadding = 4;       // around the plots and between a label and its axis
constexpr int kPlotGap = 6;       // between two plots
constexpr int kSwatchLength = 14; // a legend entry's line
// The most grid steps NiceAxis may give an axis.
constexpr int kMaxValueSteps = 5;
// The widest labels each side is expected to show; their widths reserve the margins beside the
// data area.
constexpr std::wstring_view kLeftAxisWidest = L"00000";
constexpr std::wstring_view kRightAxisWidest = L"00.00";
// Appended to the legend names of the sensors drawn on the right axis.
constexpr const char* kRightAxisNote = "（右轴）";
// Drawn beside the dotted line at the last setting's time.
constexpr const char* kSettingMark = "调压";
// A journaled setting's mark: a triangle this many standard pixels wide each side and tall.
constexpr int kJournalMarkHalfWidth = 3;
constexpr int kJournalMarkHeight = 5;

// One value axis: the sensors drawn against it, which share its range.
struct Axis {
    std::vector<Sensor> sensors;
    double minSpan; // the least span shown, so that a steady reading is not blown up
};

} // namespace

// One plot: a title, a left axis and, only in some plots, a right axis with its own range and
// labels.
struct HistoryPlotPainter::Plot {
    std::wstring title;
    Axis left;
    std::optional<Axis> right;
};

namespace {

// Built once, on first use. Only the voltage plot has a right axis, where +12 V gets its own
// range.
const std::array<HistoryPlotPainter::Plot, 3>& Plots() {
    static const std::array<HistoryPlotPainter::Plot, 3> plots = {{
        {WideFromGbk(ShownText("温度 (℃)")),
         {{Sensor::CpuTemp, Sensor::SystemTemp}, 10},
         std::nullopt},
        {WideFromGbk(ShownText("电压 (V)")),
         {{Sensor::CpuVolts, Sensor::MemoryVolts, Sensor::ChipsetVolts}, 0.2},
         Axis{{Sensor::V12Volts}, 0.5}},
        {WideFromGbk(ShownText("风扇转速 (转/min)")),
         {{Sensor::CpuFan, Sensor::SystemFan}, 500},
         std::nullopt},
    }};
    return plots;
}

// Moves each channel kBandLightening/256 of the way to 255; e.g. a channel of 214 gives 214 + 41 ×
// 160 / 256 = 239.
COLORREF Lightened(COLORREF colour) {
    const auto towardsWhite = [](int channel) {
        return channel + (255 - channel) * kBandLightening / 256;
    };
    return RGB(towardsWhite(GetRValue(colour)), towardsWhite(GetGValue(colour)),
               towardsWhite(GetBValue(colour)));
}

int TextWidth(HDC dc, std::wstring_view text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void PutText(HDC dc, int x, int y, std::wstring_view text) {
    TextOutW(dc, x, y, text.data(), static_cast<int>(text.size()));
}

// Decimals that tell grid lines `step` apart.
int DecimalsFor(double step) {
    return std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
}

// A short number as text, kept on the stack.
struct Label {
    // Not null-terminated; length counts the characters in use.
    wchar_t text[32];
    int length;

    operator std::wstring_view() const { return {text, static_cast<std::size_t>(length)}; }
};

// Formatted narrow (the program has no other use for the wide printf) and widened: digits, sign
// and point only.
Label AxisLabel(double value, double step) {
    // Same size as the label, so whatever fits here also fits there.
    char text[std::size(Label{}.text)];
    const int length = std::snprintf(text, sizeof text, "%.*f", DecimalsFor(step), value);
    Label label{};
    // snprintf returns the full length it wanted, or a negative value on error; the clamp keeps
    // only what was written, short of the terminator.
    label.length = std::clamp(length, 0, static_cast<int>(sizeof text) - 1);
    // Each char is widened to one wchar_t, which holds for the digits, sign and point written
    // here.
    std::copy_n(text, label.length, label.text);
    return label;
}

Label ClockLabel(TimeMs time) {
    Label label{};
    // With no clock text the label stays empty; longer text is cut to the label's size.
    if (const auto text = LocalClockText(time)) {
        label.length = static_cast<int>(std::min(text->size(), std::size(label.text)));
        std::copy_n(text->begin(), label.length, label.text);
    }
    return label;
}

// Maps values of an axis to the rows of a data area.
class ValueScale {
public:
    ValueScale(const AxisRange& range, const RECT& area) : m_range(range), m_area(area) {}

    // The range's low value lands on the area's bottom row and its high value on the top row; e.g.
    // an area of rows 0..100 with range 0..10 puts 10 at row 0 and 5 at row 50. Values out of
    // range land outside the area.
    int Row(double value) const {
        const double fraction = (value - m_range.low) / (m_range.high - m_range.low);
        return m_area.bottom - 1 -
               static_cast<int>(std::lround(fraction * (m_area.bottom - m_area.top - 1)));
    }
    const AxisRange& Range() const { return m_range; }

private:
    AxisRange m_range;
    RECT m_area;
};

// Multiplies before dividing to keep precision; e.g. from 0 to 300000 ms over 600 px puts 150000
// at left + 300. Paint returns early unless to > from.
int ColumnOf(TimeMs time, const PlotScene& scene, const RECT& area) {
    return area.left + static_cast<int>((time - scene.from) * (area.right - area.left) /
                                        (scene.to - scene.from));
}

// The range of every value of the axis's sensors and of their active alarms' limits.
AxisRange RangeOf(const Axis& axis, const PlotScene& scene) {
    // With no values and no limits, low stays above high, so the range becomes 0..0 and the axis's
    // minSpan decides what NiceAxis shows.
    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    const auto take = [&](double value) {
        low = std::min(low, value);
        high = std::max(high, value);
    };
    for (const Sensor sensor : axis.sensors) {
        for (const ColumnValue& column : scene.columns.Of(sensor)) {
            if (column.present) {
                take(column.min);
                take(column.max);
            }
        }
        for (const AlarmStatus& alarm : scene.alarms) {
            if (alarm.active && alarm.id.sensor == sensor) {
                // An alarm may have a lower limit, an upper one or both; each one set is kept in
                // the range so its line stays inside the plot.
                for (const auto& limit : {alarm.limits.below, alarm.limits.above}) {
                    if (limit) {
                        take(*limit);
                    }
                }
            }
        }
    }
    if (low > high) {
        low = high = 0;
    }
    return NiceAxis(low, high, axis.minSpan, kMaxValueSteps);
}

// Appends one polyline to `lines` per run of columns with a value; a single column is a dot.
template <typename RowOf>
void AddRuns(const std::vector<ColumnValue>& columns, int left, RowOf rowOf,
             PolylineBuffer& lines) {
    // Runs are appended after anything already in the buffer, so positions are counted from here.
    std::size_t runStart = lines.points.size();
    // The extra pass at i == size closes the last run.
    for (std::size_t i = 0; i <= columns.size(); ++i) {
        if (i < columns.size() && columns[i].present) {
            lines.points.push_back({left + static_cast<LONG>(i), rowOf(columns[i])});
            continue;
        }
        const std::size_t length = lines.points.size() - runStart;
        // A polyline needs two points, so a single point gets a neighbour one pixel to the right
        // and shows as a dot.
        if (length == 1) {
            const POINT dot = lines.points.back();
            lines.points.push_back({dot.x + 1, dot.y});
        }
        if (length > 0) {
            lines.counts.push_back(static_cast<DWORD>(lines.points.size() - runStart));
        }
        runStart = lines.points.size();
    }
}

// Draws the sensor's band, a vertical segment in each column from max to min, then the average
// line over it.
void DrawSeries(HDC dc, Sensor sensor, const PlotScene& scene, const ValueScale& scale,
                const RECT& area, const HistoryPlotPainter::Pens& pens, PolylineBuffer& lines) {
    const std::vector<ColumnValue>& columns = scene.columns.Of(sensor);
    lines.Clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].present) {
            const LONG x = area.left + static_cast<LONG>(i);
            lines.points.push_back({x, scale.Row(columns[i].max)});
            // The +1 is needed because a GDI line leaves out its end point; without it the min
            // pixel would not be drawn, and a column where min equals max would draw nothing.
            lines.points.push_back({x, scale.Row(columns[i].min) + 1});
            lines.counts.push_back(2);
        }
    }
    SelectObject(dc, pens.band);
    lines.Draw(dc);
    lines.Clear();
    AddRuns(
        columns, area.left, [&](const ColumnValue& column) { return scale.Row(column.avg); },
        lines);
    SelectObject(dc, pens.line);
    // Drawn kLineRows times, with MoveDown between passes.
    for (int row = 0; row < kLineRows; ++row) {
        lines.Draw(dc);
        lines.MoveDown();
    }
}

// A dashed horizontal line across the area at each limit of the sensor's active alarms.
void DrawLimits(HDC dc, Sensor sensor, const PlotScene& scene, const ValueScale& scale,
                const RECT& area, HPEN limitPen) {
    SelectObject(dc, limitPen);
    for (const AlarmStatus& alarm : scene.alarms) {
        if (!alarm.active || alarm.id.sensor != sensor) {
            continue;
        }
        for (const auto& limit : {alarm.limits.below, alarm.limits.above}) {
            if (limit) {
                const int y = scale.Row(*limit);
                MoveToEx(dc, area.left, y, nullptr);
                LineTo(dc, area.right, y);
            }
        }
    }
}

// How an axis's value grid is drawn: its labels start at `labelX`, or end there; its lines cross
// the data area only with a pen.
struct ValueGridStyle {
    int labelX;
    bool labelsEndAtX = false;
    HPEN linePen = nullptr;
};

void DrawValueGrid(HDC dc, const ValueScale& scale, const RECT& area, int lineHeight,
                   const ValueGridStyle& style) {
    const AxisRange& range = scale.Range();
    // Rounded so that e.g. 1.0 / 0.2 = 4.999… still counts 5 steps; the loop then draws 6 lines,
    // both ends included.
    const int lines = static_cast<int>(std::lround((range.high - range.low) / range.step));
    for (int i = 0; i <= lines; ++i) {
        const double value = range.low + i * range.step;
        const int y = scale.Row(value);
        if (style.linePen != nullptr) {
            SelectObject(dc, style.linePen);
            MoveToEx(dc, area.left, y, nullptr);
            LineTo(dc, area.right, y);
        }
        const Label label = AxisLabel(value, range.step);
        const int x = style.labelsEndAtX ? style.labelX - TextWidth(dc, label) : style.labelX;
        // Labels are centred on their grid line.
        PutText(dc, x, y - lineHeight / 2, label);
    }
}

void DrawTimeGrid(HDC dc, const PlotScene& scene, const RECT& area, bool labels, HPEN gridPen) {
    const TimeGrid grid = TimeGridFor(scene.from, scene.to);
    SelectObject(dc, gridPen);
    // Lines run from the grid's first time up to, but not including, scene.to; each label is
    // centred under its line.
    for (TimeMs time = grid.first; time < scene.to; time += grid.step) {
        const int x = ColumnOf(time, scene, area);
        MoveToEx(dc, x, area.top, nullptr);
        LineTo(dc, x, area.bottom);
        if (labels) {
            const Label label = ClockLabel(time);
            PutText(dc, x - TextWidth(dc, label) / 2, area.bottom + kPadding / 2, label);
        }
    }
}

} // namespace

// What every step of one plot draws with; the scene is held by reference, so it must outlive the
// canvas.
struct HistoryPlotPainter::Canvas {
    HDC dc;
    const PlotScene& scene;
    RECT area;
    int lineHeight;
};

// The left scale always exists; the right one only when the plot has a right axis.
struct HistoryPlotPainter::Scales {
    ValueScale left;
    std::optional<ValueScale> right;
};

// m_frame and the line pens are made by CreateLinePens at the current width; limit pens keep width
// 1, since GDI draws dashes only at that width. Names are widened once here and not on each paint.
HistoryPlotPainter::HistoryPlotPainter()
    : m_frame(nullptr), m_grid(CreatePen(PS_SOLID, 1, kGridColour)),
      m_marker(CreatePen(PS_DOT, 1, kMarkerColour)), m_journalMark(CreateSolidBrush(kMarkerColour)),
      m_background(CreateSolidBrush(kBackground)),
      m_settingMark(WideFromGbk(ShownText(kSettingMark))) {
    for (int i = 0; i < kSensorCount; ++i) {
        const std::string name(TextOf(static_cast<Sensor>(i)).name);
        m_names[i] = WideFromGbk(name);
        m_rightNames[i] = WideFromGbk(name + ShownText(kRightAxisNote));
        m_pens[i].limit = CreatePen(PS_DASH, 1, kSensorColours[i]);
    }
    CreateLinePens();
}

// Deletes every GDI object the constructor and CreateLinePens made.
HistoryPlotPainter::~HistoryPlotPainter() {
    DeleteLinePens();
    for (const Pens& pens : m_pens) {
        DeleteObject(pens.limit);
    }
    DeleteObject(m_grid);
    DeleteObject(m_marker);
    DeleteObject(m_journalMark);
    DeleteObject(m_background);
}

// Scales one standard pixel to the DPI, at least 1; pens are recreated only when the width really
// changes.
void HistoryPlotPainter::UseDpi(UINT dpi) {
    const int width = std::max(1, ScaledToDpi(1, dpi));
    if (width != m_lineWidth) {
        DeleteLinePens();
        m_lineWidth = width;
        CreateLinePens();
    }
}

void HistoryPlotPainter::CreateLinePens() {
    m_frame = CreatePen(PS_SOLID, m_lineWidth, kFrameColour);
    for (int i = 0; i < kSensorCount; ++i) {
        m_pens[i].line = CreatePen(PS_SOLID, m_lineWidth, kSensorColours[i]);
        m_pens[i].band = CreatePen(PS_SOLID, m_lineWidth, Lightened(kSensorColours[i]));
    }
}

void HistoryPlotPainter::DeleteLinePens() {
    DeleteObject(m_frame);
    for (const Pens& pens : m_pens) {
        DeleteObject(pens.line);
        DeleteObject(pens.band);
    }
}

// Reserves the widest left and right labels plus padding on both sides, and one text line at the
// bottom for the time labels; the font is measured and then restored.
RECT HistoryPlotPainter::DataArea(HDC dc, HFONT font, const RECT& client) const {
    const HGDIOBJ oldFont = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int leftMargin = TextWidth(dc, kLeftAxisWidest) + 2 * kPadding;
    const int rightMargin = TextWidth(dc, kRightAxisWidest) + 2 * kPadding;
    SelectObject(dc, oldFont);
    return {client.left + leftMargin, client.top + kPadding, client.right - rightMargin,
            client.bottom - metrics.tmHeight - kPadding};
}

void HistoryPlotPainter::Paint(HDC dc, HFONT font, const RECT& client, const PlotScene& scene) {
    FillRect(dc, &client, m_background);
    const RECT data = DataArea(dc, font, client);
    // Nothing but the background is drawn when the data area has no size or the scene spans no
    // time, which also keeps ColumnOf from dividing by zero.
    if (data.right <= data.left || data.bottom <= data.top || scene.to <= scene.from) {
        return;
    }
    const HGDIOBJ oldFont = SelectObject(dc, font);
    const HGDIOBJ oldPen = SelectObject(dc, m_frame);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTextColour);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);

    const auto& plots = Plots();
    const int count = static_cast<int>(plots.size());
    // E.g. a data height of 600 with 3 plots and 6 px gaps gives (600 − 12) / 3 = 196, with tops
    // at 0, 202 and 404; rows lost to rounding stay blank at the bottom.
    const int height = (data.bottom - data.top - (count - 1) * kPlotGap) / count;
    for (int i = 0; i < count; ++i) {
        const int top = data.top + i * (height + kPlotGap);
        const RECT area{data.left, top, data.right, top + height};
        // Only the bottom plot labels its time grid.
        PaintPlot(dc, plots[i], area, scene, metrics.tmHeight, i == count - 1);
    }
    // The DC's original pen and font are put back, leaving it as it came.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
}

void HistoryPlotPainter::PaintPlot(HDC dc, const Plot& plot, const RECT& whole,
                                   const PlotScene& scene, int lineHeight, bool timeLabels) {
    PaintLegend(dc, plot, whole, lineHeight);
    // The legend takes one text line plus padding above the data.
    const RECT area{whole.left, whole.top + lineHeight + kPadding, whole.right, whole.bottom};
    // ValueScale needs at least two rows to spread values over.
    if (area.bottom - area.top < 2) {
        return;
    }
    const Canvas canvas{dc, scene, area, lineHeight};
    // Grids first so that the frame and the data are drawn over them; the markers come last so
    // that they stay on top.
    const Scales scales = PaintGrids(canvas, plot, timeLabels);
    PaintFrame(canvas);
    PaintSeries(canvas, plot, scales);
    PaintSettingMarker(canvas);
    PaintJournalMarks(canvas);
}

void HistoryPlotPainter::PaintLegend(HDC dc, const Plot& plot, const RECT& whole,
                                     int lineHeight) const {
    // The title, then one swatch and name per sensor, left to right on a single line without
    // wrapping.
    int x = whole.left;
    const int textY = whole.top;
    PutText(dc, x, textY, plot.title);
    x += TextWidth(dc, plot.title) + 2 * kPadding;
    const auto legend = [&](Sensor sensor, const std::wstring& name) {
        SelectObject(dc, m_pens[SensorIndex(sensor)].line);
        MoveToEx(dc, x, textY + lineHeight / 2, nullptr);
        LineTo(dc, x + kSwatchLength, textY + lineHeight / 2);
        x += kSwatchLength + kPadding;
        PutText(dc, x, textY, name);
        x += TextWidth(dc, name) + 2 * kPadding;
    };
    for (const Sensor sensor : plot.left.sensors) {
        legend(sensor, m_names[SensorIndex(sensor)]);
    }
    if (plot.right) {
        for (const Sensor sensor : plot.right->sensors) {
            legend(sensor, m_rightNames[SensorIndex(sensor)]);
        }
    }
}

HistoryPlotPainter::Scales HistoryPlotPainter::PaintGrids(const Canvas& canvas, const Plot& plot,
                                                          bool timeLabels) const {
    const RECT& area = canvas.area;
    // Each axis gets a range from its own sensors and their alarm limits.
    Scales scales{ValueScale(RangeOf(plot.left, canvas.scene), area), std::nullopt};
    DrawValueGrid(canvas.dc, scales.left, area, canvas.lineHeight,
                  {.labelX = area.left - kPadding, .labelsEndAtX = true, .linePen = m_grid});
    DrawTimeGrid(canvas.dc, canvas.scene, area, timeLabels, m_grid);
    if (plot.right) {
        scales.right.emplace(RangeOf(*plot.right, canvas.scene), area);
        DrawValueGrid(canvas.dc, *scales.right, area, canvas.lineHeight,
                      {.labelX = area.right + kPadding});
    }
    return scales;
}

void HistoryPlotPainter::PaintFrame(const Canvas& canvas) const {
    const RECT& area = canvas.area;
    SelectObject(canvas.dc, m_frame);
    SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
    // One pixel outside the area, with no brush, so the frame leaves the data inside untouched.
    Rectangle(canvas.dc, area.left - 1, area.top - 1, area.right + 1, area.bottom + 1);
}

void HistoryPlotPainter::PaintSeries(const Canvas& canvas, const Plot& plot, const Scales& scales) {
    // For each sensor, its limits are drawn over its band and average line.
    const auto series = [&](const Axis& axis, const ValueScale& scale) {
        for (const Sensor sensor : axis.sensors) {
            const Pens& pens = m_pens[SensorIndex(sensor)];
            DrawSeries(canvas.dc, sensor, canvas.scene, scale, canvas.area, pens, m_lines);
            DrawLimits(canvas.dc, sensor, canvas.scene, scale, canvas.area, pens.limit);
        }
    };
    series(plot.left, scales.left);
    if (plot.right) {
        series(*plot.right, *scales.right);
    }
}

void HistoryPlotPainter::PaintSettingMarker(const Canvas& canvas) const {
    const PlotScene& scene = canvas.scene;
    // Drawn only when the last setting falls inside [from, to).
    if (!scene.lastSetting || *scene.lastSetting < scene.from || *scene.lastSetting >= scene.to) {
        return;
    }
    const RECT& area = canvas.area;
    const int markX = ColumnOf(*scene.lastSetting, scene, area);
    SelectObject(canvas.dc, m_marker);
    MoveToEx(canvas.dc, markX, area.top, nullptr);
    LineTo(canvas.dc, markX, area.bottom);
    PutText(canvas.dc, markX + kPadding / 2, area.top, m_settingMark);
}

void HistoryPlotPainter::PaintJournalMarks(const Canvas& canvas) const {
    const PlotScene& scene = canvas.scene;
    const RECT& area = canvas.area;
    // The mark grows with the line width, so it scales with the DPI.
    const int halfWidth = kJournalMarkHalfWidth * m_lineWidth;
    const int height = kJournalMarkHeight * m_lineWidth;
    // Drawn with no pen, the triangle is only filled; its right corner sits one pixel further out,
    // as a shape drawn without a pen loses its right edge.
    const HGDIOBJ oldPen = SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    const HGDIOBJ oldBrush = SelectObject(canvas.dc, m_journalMark);
    for (const TimeMs time : scene.journaled) {
        if (time < scene.from || time >= scene.to) {
            continue;
        }
        const int x = ColumnOf(time, scene, area);
        const POINT corners[] = {
            {x - halfWidth, area.top}, {x + halfWidth + 1, area.top}, {x, area.top + height}};
        Polygon(canvas.dc, corners, 3);
    }
    SelectObject(canvas.dc, oldBrush);
    SelectObject(canvas.dc, oldPen);
}
