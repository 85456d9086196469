#pragma once

// The regulated supply voltages, in millivolts, as the regulator drives them.
struct SupplyRails {
    int cpuMillivolts;
    int memoryMillivolts;
};
