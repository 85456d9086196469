/*
 * Builds the sensors window's field table once, on first use, pairing each key from
 * ReadingSettingsFields with a control and a GBK label. Keys are matched to labels by position:
 * the six alarm holds first, then five members for each sensor in g_sensors. ReadingSettingsFields
 * must therefore list them in that order.
 */
#include "ui/options/SensorOptionsFields.h"

#include "monitor/Readings.h"
#include "res/resource.h"
#include "settings/ReadingSettingsFields.h"
#include "ui/text/Utf8Text.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

constexpr const char* kLabelRule = "最多32个字符，且不能含控制字符";

// The alarms' sections in the order of their hold keys.
constexpr std::array<const char*, 6> kHoldNames = {"CPU温度", "系统温度", "+12V",
                                                   "风扇",    "CPU电压",  "内存电压"};
constexpr const char* kHoldSuffix = "报警持续时间";
// A sensor's members in the order of their keys.
constexpr std::array<const char*, 5> kMemberSuffixes = {"名称", "偏移", "倍率", "跳变检查", "忽略"};

struct Fields {
    std::vector<std::string> names; // GBK, the storage of the fields' names
    std::vector<OptionsField> fields;

    // All labels are stored before any field points at them, so the c_str pointers stay valid
    // because names no longer grows.
    Fields() {
        const auto keys = ReadingSettingsFields();
        for (std::size_t i = 0; i < kHoldNames.size(); ++i) {
            names.push_back(std::string(kHoldNames[i]) + kHoldSuffix);
        }
        for (const SensorInfo& info : g_sensors) {
            for (const char* suffix : kMemberSuffixes) {
                names.push_back(GbkFromUtf8(Utf8Chars(info.chineseName)) + suffix);
            }
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Holds take consecutive controls from IDC_SENSOR_HOLD_FIRST and the rest take them
            // from IDC_SENSOR_FIELD_FIRST; for example, key 7 gets IDC_SENSOR_FIELD_FIRST + 1.
            const int control = i < kHoldNames.size() ? IDC_SENSOR_HOLD_FIRST + static_cast<int>(i)
                                                      : IDC_SENSOR_FIELD_FIRST +
                                                            static_cast<int>(i - kHoldNames.size());
            // Only label keys carry a rule text; the others fall back on the error's range or
            // reason.
            const bool label = keys[i].key.ends_with(".label");
            fields.push_back(
                {control, keys[i].key, names[i].c_str(), label ? kLabelRule : nullptr});
        }
    }
};

const Fields& AllFields() {
    static const Fields fields;
    return fields;
}

} // namespace

std::span<const OptionsField> SensorOptionsFields() {
    return AllFields().fields;
}

const OptionsField* SensorOptionsFieldOf(std::string_view key) {
    const auto fields = SensorOptionsFields();
    const auto found = std::ranges::find(fields, key, &OptionsField::key);
    return found == fields.end() ? nullptr : &*found;
}
