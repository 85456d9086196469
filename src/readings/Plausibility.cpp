#include "readings/Plausibility.h"

#include <array>

namespace {

// Temperatures: the register byte reads 0..255 degrees. 0 is a shorted or absent input and an
// open thermistor reads the top of the scale; nothing on a running board is hotter than the
// highest limit the settings take (150). A thermistor under the socket or on the board follows
// its part within seconds: 15 degrees in one 500 ms tick is a bad sample.
constexpr Plausibility kTemperature{1, 150, 15};
// CPU core: 16 mV steps up to 4.08 V; a core below half a volt is not running and none of this
// family takes more than 2.5 V. A setting through the program moves it by tenths of a volt.
constexpr Plausibility kCpuVolts{0.5, 2.5, 0.25};
// Memory: 16 mV steps, 22 mV above the rail; the memory of these boards runs from 1.8 to 2.8 V
// and holds no data below half a volt; above 3.5 V it would not survive.
constexpr Plausibility kMemoryVolts{0.5, 3.5, 0.25};
// +12 V: 16 mV steps behind the 56k/10k divider, 106 mV a step, up to 26.9 V. A supply's own
// protection turns the machine off below about 9 V and above 15.6 V.
constexpr Plausibility kTwelveVolts{9, 15.6, 1.0};
// The chipset's value is the regulator's nominal voltage, not a sample.
constexpr Plausibility kChipsetVolts{0.5, 2.5, 0};
// Fans: 1350000 / (count x divisor) reaches 1.35 million RPM at count 1; no fan on these headers
// turns faster than 20000 RPM (the settings' own highest minimum). A fan's rotor gains or loses
// at most about 3000 RPM a second; a stopped fan reads stopped at once, whatever it turned at.
constexpr Plausibility kFan{0, 20000, 1500};

} // namespace

const std::array<Plausibility, kSensorCount> g_plausibility = {
    kTemperature, kTemperature, kCpuVolts, kMemoryVolts, kTwelveVolts, kChipsetVolts, kFan, kFan,
};
