#include "ctl/ReadingsText.h"
#include "support/ReadingsBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kCelsius = "\xC2\xB0"
                                 "C";

// The table names a sensor as the user did, its names column as wide as the longest name; a
// sensor ignored is not connected, one without a valid reading says so.
TEST(ReadingsLabels, TheTableShowsTheUsersNamesAndWhatHasNoValue) {
    Readings readings = ReadingsBuilder().CpuTemp(40).SystemTemp(35);
    readings.ignored = SensorBit(Sensor::SystemFan);
    readings.invalid = SensorBit(Sensor::V12Volts);
    SensorLabels labels;
    labels[SensorIndex(Sensor::SystemTemp)] = "Left intake";

    const std::string table = ReadingsTable(readings, labels);
    EXPECT_NE(table.find(std::string("Left intake: 35 ") + kCelsius + "\n"), std::string::npos)
        << table;
    EXPECT_NE(table.find(std::string("CPU Temp:    40 ") + kCelsius + "\n"), std::string::npos)
        << table;
    EXPECT_NE(table.find("SYS Fan:     not connected\n"), std::string::npos) << table;
    EXPECT_NE(table.find("+12V:        no valid reading\n"), std::string::npos) << table;
    EXPECT_EQ(ReadingsLine(readings, labels).find("SYS Temp"), std::string::npos);
}

} // namespace
