/*
 * Builds the CSV log's text. Header, data and gap rows all walk g_sensors in the same order, so
 * every row is one leading time field plus one comma-separated field per sensor, ended by
 * kCsvLineEnd.
 */
#include "log/CsvFormat.h"

#include <cmath>

#include "export/LocalTimestamp.h"
#include "export/NumberText.h"

namespace {

constexpr char kSeparator = ',';
constexpr char kQuote = '"';
constexpr std::string_view kCharactersNeedingQuotes = ",\"\r\n";
constexpr std::string_view kTimeHeading = "Time";
constexpr int kVoltDecimals = 3;

void AppendValue(std::string& line, SensorType type, double value) {
    // Volts keep three decimals through FixedNumberText. Every other type is rounded to a whole
    // number by llround, so 41.5 becomes 42.
    line += type == SensorType::Voltage ? FixedNumberText(value, kVoltDecimals)
                                        : std::to_string(std::llround(value));
}

std::string IdRow() {
    std::string row;
    for (const SensorInfo& sensor : g_sensors) {
        // The separator comes first, which leaves the time column of the id row empty.
        row += kSeparator;
        AppendCsvField(row, sensor.id);
    }
    row += kCsvLineEnd;
    return row;
}

std::string NameRow(const SensorLabels& labels) {
    std::string row(kTimeHeading);
    for (const SensorInfo& sensor : g_sensors) {
        const std::string& label = labels[SensorIndex(sensor.sensor)];
        // An empty label falls back to the sensor's own name.
        const std::string name = label.empty() ? std::string(sensor.name) : label;
        row += kSeparator;
        AppendCsvField(row, name + " (" + std::string(sensor.unit) + ")");
    }
    row += kCsvLineEnd;
    return row;
}

} // namespace

void AppendCsvField(std::string& line, std::string_view field) {
    // A field with no comma, quote, CR or LF goes in bare. Otherwise it is quoted, so a"b is
    // written as "a""b".
    if (field.find_first_of(kCharactersNeedingQuotes) == std::string_view::npos) {
        line += field;
        return;
    }
    line += kQuote;
    for (const char c : field) {
        if (c == kQuote) {
            line += kQuote;
        }
        line += c;
    }
    line += kQuote;
}

std::string CsvHeaderRows(const SensorLabels& labels) {
    return IdRow() + NameRow(labels);
}

std::string CsvRow(std::string_view timestamp, const Readings& readings) {
    std::string row;
    AppendCsvField(row, timestamp);
    for (const SensorInfo& sensor : g_sensors) {
        row += kSeparator;
        // An unknown value leaves nothing between the separators.
        if (const std::optional<double> value = ValueOf(readings, sensor.sensor)) {
            AppendValue(row, sensor.type, *value);
        }
    }
    row += kCsvLineEnd;
    return row;
}

std::string CsvGapRow(std::string_view timestamp) {
    std::string row;
    AppendCsvField(row, timestamp);
    // One separator per sensor keeps the same column count as a data row.
    row.append(g_sensors.size(), kSeparator);
    row += kCsvLineEnd;
    return row;
}

std::string CsvRow(const Readings& readings) {
    const std::optional<LocalTimestamp> stamp = ToLocalTimestamp(readings.time);
    return CsvRow(stamp ? std::string_view(stamp->dateTime) : std::string_view(), readings);
}
