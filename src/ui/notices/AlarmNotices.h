#pragma once

#include "readings/Alarms.h"
#include "readings/ThermalGuard.h"

#include <string>

// What the program tells the user of an event: a short title and a line of text (GBK).
struct Notice {
    std::string title;
    std::string text;

    bool operator==(const Notice&) const = default;
};

// A raised alarm: what is wrong ("CPU温度过高") and the reading with the limit it passed.
Notice AlarmNotice(const AlarmEvent& event);
// The thermal guard's action: the temperature and what became of the CPU voltage.
Notice GuardNotice(const GuardEvent& event);
