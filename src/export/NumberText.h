#pragma once

#include <string>

// Numbers for files and the network: '.' as the decimal point whatever the locale, no grouping.

// The shortest text that reads back as the same double ("47", "1.264", "1e-07").
std::string ShortestNumberText(double value);

// `decimals` digits after the point, rounded from the exact value ("1.265").
std::string FixedNumberText(double value, int decimals);
