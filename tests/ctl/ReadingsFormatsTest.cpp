/*
 * Checks the three printed forms of a set of sensor readings: an aligned table, the one-line form
 * that watch uses, and a JSON document with one chip object. Two fixed sets of readings, all known
 * and partly known, go through each printer. Each result is compared with the exact expected text,
 * so spacing, decimals, wording for missing values and which sensors are left out are all fixed
 * here.
 */
#include "ctl/ReadingsText.h"
#include "ctl/SensorsJson.h"
#include "support/ReadingsBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using State = FanReading::State;

// Every sensor known, each with its own value; the system fan stopped.
Readings AllKnown() {
    // Vcore and +12V are not set here, so the builder supplies them; the expected texts show them
    // as 1.472 and 12.16 V. The chipset value is a float, which the JSON prints as 1.267.
    return ReadingsBuilder()
        .CpuTemp(47)
        .SystemTemp(35)
        .MemoryVolts(2.64)
        .ChipsetVolts(1.267f)
        .CpuFan({State::Running, 3924})
        .SystemFan({State::Stopped, 0});
}

// The CPU fan stopped, the system fan without a valid reading, the chipset voltage unknown.
Readings PartlyKnown() {
    // Passing nullopt makes the chipset voltage unknown. A fan whose State is Stopped or NoReading
    // is printed in words, whatever its RPM field holds.
    return ReadingsBuilder()
        .CpuTemp(51)
        .SystemTemp(29)
        .CpuVolts(1.35)
        .MemoryVolts(2.7)
        .V12Volts(11.9)
        .ChipsetVolts(std::nullopt)
        .CpuFan({State::Stopped, 0})
        .SystemFan({State::NoReading, 0});
}

// "°C" in UTF-8.
#define DEGREES                                                                                    \
    "\xC2\xB0"                                                                                     \
    "C"

// Every value starts in the same column, two spaces after the longest label ("CPU Temp:" and
// "Vchipset:", nine characters). Volts get two decimals, so 2.7 prints as 2.70; temperatures get
// none.
TEST(ReadingsText, TableHasOneAlignedRowPerSensor) {
    const struct {
        const char* what;
        Readings readings;
        const char* table;
    } cases[] = {
        {"all known", AllKnown(),
         "CPU Temp:  47 " DEGREES "\n"
         "SYS Temp:  35 " DEGREES "\n"
         "Vcore:     1.47 V\n"
         "Vmem:      2.64 V\n"
         "+12V:      12.16 V\n"
         "Vchipset:  1.27 V\n"
         "CPU Fan:   3924 RPM\n"
         "SYS Fan:   stopped\n"},
        {"partly known", PartlyKnown(),
         "CPU Temp:  51 " DEGREES "\n"
         "SYS Temp:  29 " DEGREES "\n"
         "Vcore:     1.35 V\n"
         "Vmem:      2.70 V\n"
         "+12V:      11.90 V\n"
         "Vchipset:  unknown\n"
         "CPU Fan:   stopped\n"
         "SYS Fan:   no valid reading\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadingsTable(c.readings), c.table) << c.what;
    }
}

// The same values and units as the table, without colons or padding; unknown and no-reading values
// still appear as words.
TEST(ReadingsText, WatchLineSeparatesSensorsByTwoSpaces) {
    EXPECT_EQ(ReadingsLine(AllKnown()),
              "CPU Temp 47 " DEGREES "  SYS Temp 35 " DEGREES "  Vcore 1.47 V  Vmem 2.64 V  "
              "+12V 12.16 V  Vchipset 1.27 V  CPU Fan 3924 RPM  SYS Fan stopped");
    EXPECT_EQ(ReadingsLine(PartlyKnown()),
              "CPU Temp 51 " DEGREES "  SYS Temp 29 " DEGREES "  Vcore 1.35 V  Vmem 2.70 V  "
              "+12V 11.90 V  Vchipset unknown  CPU Fan stopped  SYS Fan no valid reading");
}

// Each feature carries its own sensor's value; a stopped fan reads 0 with its alarm set; a fan
// without a valid reading and an unknown voltage are left out.
TEST(SensorsJson, EachFeatureCarriesItsOwnSensor) {
    // A stopped fan gives input 0 with alarm 1, and a running fan gives alarm 0. The fan with no
    // valid reading and the unknown chipset have no object at all. Every number has three
    // decimals.
    const struct {
        const char* what;
        Readings readings;
        const char* json;
    } cases[] = {
        {"all known", AllKnown(),
         R"({
  "sorvane-isa-0295": {
    "Adapter": "ISA adapter",
    "CPU Temp": {
      "temp1_input": 47.000
    },
    "SYS Temp": {
      "temp2_input": 35.000
    },
    "Vcore": {
      "in0_input": 1.472
    },
    "Vmem": {
      "in1_input": 2.640
    },
    "+12V": {
      "in2_input": 12.160
    },
    "Vchipset": {
      "in3_input": 1.267
    },
    "CPU Fan": {
      "fan1_input": 3924.000,
      "fan1_alarm": 0.000
    },
    "SYS Fan": {
      "fan2_input": 0.000,
      "fan2_alarm": 1.000
    }
  }
}
)"},
        {"partly known", PartlyKnown(),
         R"({
  "sorvane-isa-0295": {
    "Adapter": "ISA adapter",
    "CPU Temp": {
      "temp1_input": 51.000
    },
    "SYS Temp": {
      "temp2_input": 29.000
    },
    "Vcore": {
      "in0_input": 1.350
    },
    "Vmem": {
      "in1_input": 2.700
    },
    "+12V": {
      "in2_input": 11.900
    },
    "CPU Fan": {
      "fan1_input": 0.000,
      "fan1_alarm": 1.000
    }
  }
}
)"},
    };
    for (const auto& c : cases) {
        // Exact string equality also fixes the two-space indentation per level and the final
        // newline.
        EXPECT_EQ(SensorsJson(c.readings), c.json) << c.what;
    }
}

} // namespace
