#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A fan's speed as one tick read it.
struct FanReading {
    enum class State { Running, Stopped, NoReading };

    State state = State::NoReading;
    int rpm = 0; // while Running

    bool operator==(const FanReading&) const = default;
};

// Milliseconds since 1970-01-01 00:00 UTC (or virtual time on the simulated board).
using TimeMs = std::int64_t;

// The numbers of one refresh tick, from the same register reads the display texts come from.
struct Readings {
    TimeMs time = 0;
    int cpuTemp = 0; // degrees Celsius, the raw byte
    int systemTemp = 0;
    double cpuVolts = 0;
    double memoryVolts = 0;
    double v12Volts = 0;
    std::optional<double> chipsetVolts; // nominal; unknown until the regulator's step is known
    FanReading cpuFan;
    FanReading systemFan;
    // Every register of the tick read 0xFF, as an empty bus answers: no hardware monitor there
    // (or a board of another family). Nothing of the tick is a reading then.
    bool chipMissing = false;
    // Sensors with no value this tick though their registers answered, one bit each by
    // `SensorBit`: no valid reading (implausible, or a jump waiting for the next tick to confirm
    // it), or ignored by the user (nothing is connected).
    std::uint8_t invalid = 0;
    std::uint8_t ignored = 0;

    bool operator==(const Readings&) const = default;
};

// The readings as one list of sensors, in the order every table and file lists them.
enum class Sensor {
    CpuTemp,
    SystemTemp,
    CpuVolts,
    MemoryVolts,
    V12Volts,
    ChipsetVolts,
    CpuFan,
    SystemFan
};
constexpr int kSensorCount = 8;

enum class SensorType { Temperature, Voltage, Fan };

struct SensorInfo {
    Sensor sensor;
    SensorType type;
    std::string_view id;            // stable id, as in the CSV log's first row and the sensor tree
    std::string_view name;          // English name, as in the CSV log's second row
    std::string_view unit;          // UTF-8
    std::string_view metricLabel;   // the `sensor` label of the exported metrics
    int decimals;                   // as readings are shown: two for voltages, none otherwise
    std::u8string_view englishName; // as people read it in English: the live page's name
    std::u8string_view chineseName; // as the main dialog names it
    std::u8string_view chineseUnit; // as the main dialog writes it
};

extern const std::array<SensorInfo, kSensorCount> g_sensors;

// The user's own name for each sensor (UTF-8), by `SensorIndex`; empty where there is none.
using SensorLabels = std::array<std::string, kSensorCount>;

// The bytes of UTF-8 `text`, for interfaces that take char strings.
inline std::string_view Utf8Chars(std::u8string_view text) {
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

constexpr int SensorIndex(Sensor sensor) {
    return static_cast<int>(sensor);
}

constexpr std::uint8_t SensorBit(Sensor sensor) {
    return static_cast<std::uint8_t>(1u << SensorIndex(sensor));
}

// `value` as readings are shown, with the sensor's decimals and `extraDecimals` more (an average
// shows one more); the C library's "%.*f", as the main dialog has it.
std::string FormatReading(Sensor sensor, double value, int extraDecimals = 0);

// The number a sensor stands at: a stopped fan is 0 RPM; a fan with no valid reading, an unknown
// chipset value, an invalid or ignored sensor and every sensor of a tick whose chip was missing
// have none.
std::optional<double> ValueOf(const Readings& readings, Sensor sensor);
