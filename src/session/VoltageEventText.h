#pragma once

#include "session/StartProfile.h"
#include "voltage/VoltageJournal.h"

#include <string>

// One line (UTF-8, English) for a journaled voltage setting: "menu set cpu to 1.465: done
// (1.456 V before, 1.472 V after)".
std::string VoltageSetText(const JournalRow& row);

// One line (UTF-8, English) for what came of the profile to apply at the start.
std::string StartProfileText(const StartProfileEvent& event);
