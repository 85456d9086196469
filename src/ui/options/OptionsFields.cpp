/*
 * Holds the table of the options window's fields and builds the messages OptionsDlg shows for a
 * field. Each entry pairs a control with a settings key, a label and an optional rule text.
 * FieldOf looks a key up here and then in the sensors window's table, so errors from one
 * validation can be pinned to either window's fields.
 */
#include "ui/options/OptionsFields.h"

#include "export/NumberText.h"
#include "framework/TextLanguage.h"
#include "res/resource.h"
#include "settings/SettingsValidation.h"
#include "ui/options/SensorOptionsFields.h"
#include "ui/text/Utf8Text.h"

#include <algorithm>
#include <array>

namespace {

constexpr const char* kBelowHigh = "必须低于报警值";
constexpr const char* kBelowUpper = "必须低于上限";

// The order here is the order in which fields are shown, read and reported; a null rule lets the
// settings error's own reason speak.
constexpr std::array<OptionsField, 18> kFields = {{
    {IDC_OPT_CPU_TEMP_HIGH, "alarms.cpu_temp.high", "CPU温度报警值", nullptr},
    {IDC_OPT_CPU_TEMP_CLEAR, "alarms.cpu_temp.clear", "CPU温度解除值", kBelowHigh},
    {IDC_OPT_SYS_TEMP_HIGH, "alarms.system_temp.high", "系统温度报警值", nullptr},
    {IDC_OPT_SYS_TEMP_CLEAR, "alarms.system_temp.clear", "系统温度解除值", kBelowHigh},
    {IDC_OPT_V12_LOW, "alarms.v12.low", "+12V下限", kBelowUpper},
    {IDC_OPT_V12_HIGH, "alarms.v12.high", "+12V上限", nullptr},
    {IDC_OPT_FAN_MIN_RPM, "alarms.fans.min_rpm", "风扇最低转速", nullptr},
    {IDC_OPT_CPU_TOLERANCE, "alarms.cpu_volts.tolerance", "CPU电压容差", nullptr},
    {IDC_OPT_MEM_TOLERANCE, "alarms.memory_volts.tolerance", "内存电压容差", nullptr},
    {IDC_OPT_GUARD_ENABLED, "guard.enabled", "过热保护", nullptr},
    {IDC_OPT_GUARD_CRITICAL, "guard.cpu_temp_critical", "临界温度", nullptr},
    {IDC_OPT_GUARD_HOLD, "guard.hold_seconds", "持续时间", nullptr},
    {IDC_OPT_LOG_ENABLED, "log.enabled", "记录读数", nullptr},
    {IDC_OPT_LOG_DIRECTORY, "log.directory", "日志文件夹", nullptr},
    {IDC_OPT_LOG_INTERVAL, "log.interval_seconds", "记录间隔", nullptr},
    {IDC_OPT_LOG_KEEP_DAYS, "log.keep_days", "保留天数", "必须是0到3650之间的整数"},
    {IDC_OPT_EXPORT_LISTEN, "export.listen", "监听地址",
     "必须为空，或为“主机:端口”（如 127.0.0.1:9310）"},
    {IDC_OPT_EXPORT_TEXTFILE, "export.textfile", "文本文件夹", nullptr},
}};

std::string Quoted(const OptionsField& field) {
    return std::string("“") + ShownText(field.label) + "”";
}

} // namespace

std::span<const OptionsField> OptionsFields() {
    return kFields;
}

const OptionsField* FieldOf(std::string_view key) {
    const auto found = std::ranges::find(kFields, key, &OptionsField::key);
    return found == kFields.end() ? SensorOptionsFieldOf(key) : &*found;
}

// A rule this window does not know of yet speaks for itself.
std::string FieldErrorText(const OptionsField& field, const SettingsError& error) {
    // A key with a known range and an out-of-range error gets the range spelled out, so a range of
    // 1 to 60 gives the range message with 1 and 60 filled in. Any other error uses the field's
    // rule text if it has one, whatever the error says, and otherwise the error's reason converted
    // from UTF-8.
    if (const auto range = RangeOf(field.key);
        range && error.kind == SettingsErrorKind::OutOfRange) {
        return Quoted(field) + ShownText("必须在") + ShortestNumberText(range->low) +
               ShownText("到") + ShortestNumberText(range->high) + ShownText("之间。");
    }
    return Quoted(field) +
           (field.rule != nullptr ? ShownText(field.rule) : GbkFromUtf8(error.reason)) +
           ShownText("。");
}

std::string NotANumberText(const OptionsField& field) {
    return Quoted(field) + ShownText("必须是一个数。");
}
