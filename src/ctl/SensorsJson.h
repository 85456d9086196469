#pragma once

#include "monitor/Readings.h"

#include <string>

// The readings in the layout `sensors -j` prints: one object keyed by the chip's name, its
// adapter, one object per feature with three-decimal numbers. A stopped fan reads 0 with its
// alarm set; a fan with no valid reading and an unknown chipset voltage are left out.
std::string SensorsJson(const Readings& readings);
