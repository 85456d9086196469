#pragma once

#include "readings/Alarms.h"
#include "readings/ThermalGuard.h"

#include <string>

// One line (UTF-8, English) for an alarm's or the thermal guard's event.
std::string AlarmEventText(const AlarmEvent& event);
std::string GuardEventText(const GuardEvent& event);
