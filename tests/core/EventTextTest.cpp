/*
 * Checks AlarmEventText against a table of alarm events and the exact line expected for each:
 * raised and cleared fan alarms, a high temperature and a low voltage.
 */
#include "session/EventText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Change = AlarmEvent::Change;

// The line says what is wrong in words that fit the reading: a fan turning below its minimum is
// not "stopped".
TEST(EventText, AnAlarmLineNamesTheReadingWhatIsWrongAndTheLimit) {
    // The degree sign is spelled as its UTF-8 bytes, and the literal is split before each
    // following "C" because a hex escape would otherwise take that hex digit into the escape.
    const struct {
        AlarmEvent event;
        std::string line;
    } cases[] = {
        {{Change::Raised, Sensor::SystemFan, AlarmKind::Stopped, 1785, 2000, 0},
         "alarm raised: System Fan below minimum at 1785 RPM (limit 2000 RPM)"},
        {{Change::Raised, Sensor::CpuFan, AlarmKind::Stopped, 0, 600, 0},
         "alarm raised: CPU Fan below minimum at 0 RPM (limit 600 RPM)"},
        {{Change::Cleared, Sensor::CpuFan, AlarmKind::Stopped, 2100, 2000, 0},
         "alarm cleared: CPU Fan below minimum at 2100 RPM (clear limit 2000 RPM)"},
        {{Change::Raised, Sensor::CpuTemp, AlarmKind::High, 71, 70, 0},
         "alarm raised: CPU Temperature high at 71 \xC2\xB0"
         "C (limit 70 \xC2\xB0"
         "C)"},
        {{Change::Raised, Sensor::V12Volts, AlarmKind::Low, 11.32, 11.4, 0},
         "alarm raised: 12V Voltage low at 11.32 V (limit 11.40 V)"},
    };
    // EXPECT_EQ does not stop the loop, so a wrong case still lets the later cases be checked.
    for (const auto& c : cases) {
        EXPECT_EQ(AlarmEventText(c.event), c.line);
    }
}

} // namespace
