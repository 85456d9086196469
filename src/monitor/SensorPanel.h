#pragma once

#include <optional>
#include <string>

// The display texts of the main dialog's eight reading boxes (GBK), in binding order.
struct SensorPanel {
    static constexpr const char* kNoFanText = "没有风扇";
    static constexpr const char* kStoppedText = "停止";
    // A zero fan count defines no speed.
    static constexpr const char* kNoReadingText = "无效";

    int m_nCpuTemp = 0;
    int m_nSysTemp = 0;
    // What a temperature box shows in place of its number when the sensor has none this tick.
    std::optional<std::string> m_cpuTempText;
    std::optional<std::string> m_sysTempText;
    std::string m_strCpuVolt;
    std::string m_strCpuFan = kNoFanText;
    std::string m_strSysFan = kNoFanText;
    std::string m_str12V;
    std::string m_strMemVolt;
    std::string m_strChipsetVolt;

    bool operator==(const SensorPanel&) const = default;
};
