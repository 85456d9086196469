#include "ui/notices/AlarmNotices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct AlarmCase {
    AlarmEvent event;
    Notice notice;
};

// The title says what is wrong with which reading; the text gives the reading and the limit
// passed, each in the main dialog's decimals and units.
TEST(AlarmNotices, RaisedAlarmsNameTheReadingTheValueAndTheLimit) {
    using enum AlarmEvent::Change;
    const std::vector<AlarmCase> cases = {
        {{Raised, Sensor::CpuTemp, AlarmKind::High, 72, 70, 0},
         {"CPU温度过高", "CPU温度 72 ℃，上限 70 ℃"}},
        {{Raised, Sensor::V12Volts, AlarmKind::Low, 11.2, 11.4, 0},
         {"+12伏电压过低", "+12伏电压 11.20 V，下限 11.40 V"}},
        {{Raised, Sensor::SystemFan, AlarmKind::Stopped, 0, 600, 0},
         {"系统风扇转速过低", "系统风扇转速 0 转/min，下限 600 转/min"}},
        {{Raised, Sensor::MemoryVolts, AlarmKind::Deviation, 2.75, 2.7, 0},
         {"内存电压偏离设定值", "内存电压 2.75 V，允许范围边界 2.70 V"}},
    };
    for (const AlarmCase& c : cases) {
        SCOPED_TRACE(c.notice.title);
        EXPECT_EQ(AlarmNotice(c.event), c.notice);
    }
}

TEST(AlarmNotices, TheGuardTellsWhatBecameOfTheCpuVoltage) {
    using enum GuardEvent::Outcome;
    EXPECT_EQ(GuardNotice({Restored, 86, 0}),
              (Notice{"过热保护", "CPU温度 86 ℃，CPU电压已恢复为默认值。"}));
    EXPECT_EQ(GuardNotice({Failed, 91, 0}),
              (Notice{"过热保护", "CPU温度 91 ℃，CPU电压未能恢复为默认值，请立即检查！"}));
}

} // namespace
