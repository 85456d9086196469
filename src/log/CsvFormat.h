#pragma once

#include <string>
#include <string_view>

#include "monitor/Readings.h"

// The rows of the CSV log, one column per sensor in `Sensor` order, each ended by kCsvLineEnd.

inline constexpr std::string_view kCsvLineEnd = "\r\n";

// Appends `field` to `line`, in double quotes (inner quotes doubled) when it holds a comma, a
// double quote or a line break.
void AppendCsvField(std::string& line, std::string_view field);

// The id row (an empty field, then each sensor's stable id) and the name row ("Time", then each
// sensor's English name with its unit in brackets: "CPU Temperature (°C)"), each ended. A sensor
// the user named has that name in the name row instead ("Left intake (°C)"): the id row, which
// readers key on, stays as it is.
std::string CsvHeaderRows(const SensorLabels& labels = {});

// One tick's row, ended: `timestamp`, then each sensor's value with '.' as decimal point whatever
// the locale: temperatures and fan speeds as integers, volts with three decimals, an unknown
// value empty.
std::string CsvRow(std::string_view timestamp, const Readings& readings);

// The same, stamped with the tick's local time (empty when that cannot be represented).
std::string CsvRow(const Readings& readings);

// A row of no readings: `timestamp`, then every value empty, ended. The log writes one where
// rows are missing, so that a chart breaks its lines there instead of joining across the gap.
std::string CsvGapRow(std::string_view timestamp);
