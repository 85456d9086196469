#include "ctl/SensorsJson.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace {

constexpr const char* kChipName = "sorvane-isa-0295";
constexpr const char* kAdapter = "ISA adapter";

struct Feature {
    const char* name;
    const char* input;
    const char* alarm; // fans only
    Sensor sensor;
};

constexpr Feature kFeatures[] = {
    {"CPU Temp", "temp1_input", nullptr, Sensor::CpuTemp},
    {"SYS Temp", "temp2_input", nullptr, Sensor::SystemTemp},
    {"Vcore", "in0_input", nullptr, Sensor::CpuVolts},
    {"Vmem", "in1_input", nullptr, Sensor::MemoryVolts},
    {"+12V", "in2_input", nullptr, Sensor::V12Volts},
    {"Vchipset", "in3_input", nullptr, Sensor::ChipsetVolts},
    {"CPU Fan", "fan1_input", "fan1_alarm", Sensor::CpuFan},
    {"SYS Fan", "fan2_input", "fan2_alarm", Sensor::SystemFan},
};

// JSON's own quoting of a name.
std::string Quoted(const char* text) {
    return nlohmann::json(text).dump();
}

// A JSON number with exactly three decimals, whatever the locale.
std::string Number3(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    return std::string(text, result.ptr);
}

bool Stopped(const Readings& readings, Sensor sensor) {
    const FanReading& fan = sensor == Sensor::CpuFan ? readings.cpuFan : readings.systemFan;
    return fan.state == FanReading::State::Stopped;
}

} // namespace

// nlohmann's writer prints the shortest form of a number (47.0), so the document is put together
// here with its quoting and three-decimal numbers.
std::string SensorsJson(const Readings& readings) {
    std::string json =
        "{\n  " + Quoted(kChipName) + ": {\n    " + Quoted("Adapter") + ": " + Quoted(kAdapter);
    for (const Feature& feature : kFeatures) {
        const auto value = ValueOf(readings, feature.sensor);
        if (!value) {
            continue;
        }
        json += ",\n    " + Quoted(feature.name) + ": {\n      " + Quoted(feature.input) + ": " +
                Number3(*value);
        if (feature.alarm != nullptr) {
            json += ",\n      " + Quoted(feature.alarm) + ": " +
                    Number3(Stopped(readings, feature.sensor) ? 1 : 0);
        }
        json += "\n    }";
    }
    json += "\n  }\n}\n";
    return json;
}
