#pragma once

#include "readings/Alarms.h"
#include "readings/ThermalGuard.h"

#include <string>
#include <string_view>

// A reading with its unit (UTF-8) as the event lines give it: "71 °C", "11.32 V".
std::string QuantityText(Sensor sensor, double value);

// What an alarm of `kind` says is wrong with its reading, in the event lines' words: "high",
// "low", "below minimum" (a fan, stopped or turning too slowly), "deviation".
std::string_view AlarmKindWords(AlarmKind kind);

// One line (UTF-8, English) for an alarm's or the thermal guard's event.
std::string AlarmEventText(const AlarmEvent& event);
std::string GuardEventText(const GuardEvent& event);
