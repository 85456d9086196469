#pragma once

#include "readings/Alarms.h"
#include "readings/ThermalGuard.h"

#include <string>

// A reading with its unit (UTF-8) as the event lines give it: "71 °C", "11.32 V".
std::string QuantityText(Sensor sensor, double value);

// One line (UTF-8, English) for an alarm's or the thermal guard's event.
std::string AlarmEventText(const AlarmEvent& event);
std::string GuardEventText(const GuardEvent& event);
