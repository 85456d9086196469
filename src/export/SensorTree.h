#pragma once

#include <string>
#include <string_view>

#include "export/PublishedState.h"

// The sensor tree that desktop widgets and home-automation integrations read from /data.json:
// nested nodes {"id", "Text", "Min", "Value", "Max", "ImageURL", "Children"}, numbered
// depth-first from 0. The root's texts are the column headings ("Sensor", "Min", "Value",
// "Max"); under it the computer (named `computerName`), under that the board, under that the
// groups "Temperatures", "Voltages" and "Fans", and in each group one node per sensor that has a
// value now. A sensor node also has "SensorId" (its stable id), "Type" ("Temperature", "Voltage"
// or "Fan"), display texts with units in Min/Value/Max ("47.0 °C", "1.46 V", "3924 RPM") and the
// numbers in "RawMin", "RawValue" and "RawMax". Min and Max are the statistics' since the start
// or the last reset. No image is served: every ImageURL is empty.
std::string SensorTreeJson(const PublishedState& snapshot, std::string_view computerName);
