/*
 * Builds the CSV log's text: two header rows (sensor ids, then names with units) and one row per
 * reading. Columns follow the order of g_sensors after a leading time column. A field is quoted
 * only when it holds a separator, a quote or a line break. Voltages get three fixed decimals,
 * every other type is rounded to a whole number, and a sensor without a value leaves its field
 * empty.
 */
#include "export/CsvFormat.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "export/LocalTimestamp.h"

namespace {

constexpr char kSeparator = ',';
constexpr char kQuote = '"';
constexpr std::string_view kCharactersNeedingQuotes = ",\"\r\n";
constexpr std::string_view kTimeHeading = "Time";
constexpr int kVoltDecimals = 3;
// Sign, every integer digit of the largest double, point and decimals.
constexpr int kNumberTextSize = 2 + std::numeric_limits<double>::max_exponent10 + 1 + kVoltDecimals;

void AppendValue(std::string& line, SensorType type, double value) {
    // The buffer holds the longest fixed-format double, so to_chars never runs out of room for
    // voltages.
    char text[kNumberTextSize];
    const std::to_chars_result result =
        type == SensorType::Voltage ? std::to_chars(text, text + sizeof text, value,
                                                    std::chars_format::fixed, kVoltDecimals)
                                    : std::to_chars(text, text + sizeof text, std::llround(value));
    line.append(text, result.ptr);
}

// The row starts empty rather than with a heading, so the id row's time column stays blank and
// each id sits above its sensor's column in the name row.
std::string IdRow() {
    std::string row;
    for (const SensorInfo& sensor : g_sensors) {
        row += kSeparator;
        AppendCsvField(row, sensor.id);
    }
    row += kCsvLineEnd;
    return row;
}

std::string NameRow() {
    std::string row(kTimeHeading);
    for (const SensorInfo& sensor : g_sensors) {
        row += kSeparator;
        // Each heading is the name, then the unit in brackets; it is quoted only if either part
        // holds a comma, quote or line break.
        AppendCsvField(row, std::string(sensor.name) + " (" + std::string(sensor.unit) + ")");
    }
    row += kCsvLineEnd;
    return row;
}

} // namespace

void AppendCsvField(std::string& line, std::string_view field) {
    if (field.find_first_of(kCharactersNeedingQuotes) == std::string_view::npos) {
        line += field;
        return;
    }
    line += kQuote;
    // Inside quotes, each quote is doubled: a"b becomes "a""b".
    for (const char c : field) {
        if (c == kQuote) {
            line += kQuote;
        }
        line += c;
    }
    line += kQuote;
}

std::string CsvHeaderRows() {
    return IdRow() + NameRow();
}

std::string CsvRow(std::string_view timestamp, const Readings& readings) {
    std::string row;
    AppendCsvField(row, timestamp);
    for (const SensorInfo& sensor : g_sensors) {
        row += kSeparator;
        // A missing value still gets its separator, so the columns after it keep their place.
        if (const std::optional<double> value = ValueOf(readings, sensor.sensor)) {
            AppendValue(row, sensor.type, *value);
        }
    }
    row += kCsvLineEnd;
    return row;
}

std::string CsvRow(const Readings& readings) {
    const std::optional<LocalTimestamp> stamp = ToLocalTimestamp(readings.time);
    // A reading with no local time still gets a row, with an empty time field.
    return CsvRow(stamp ? std::string_view(stamp->dateTime) : std::string_view(), readings);
}
