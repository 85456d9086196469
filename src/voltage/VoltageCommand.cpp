/*
 * Holds the table of regulator commands and the table of rail names, and looks rows up by menu id,
 * by rail and value, or by name. FindVoltageCommand turns either a menu item or a rail plus its
 * value label into one row. RunVoltageCommand then passes that row's argument to the matching
 * VoltageControl setter. Every lookup scans its table in order and returns the first match.
 */
#include "voltage/VoltageCommand.h"

#include "res/resource.h"
#include "voltage/VoltageControl.h"

#include <algorithm>

using Kind = VoltageCommand::Kind;
using Rail = VoltageCommand::Rail;

// Each CPU label is 10 mV below the voltage its item requests.
const std::array<VoltageCommand, 18> g_voltageCommands = {{
    {Kind::CpuDefault, 0, kDefaultVoltageValue, ID_CPU_DEFAULT},
    {Kind::Cpu, 1350, "1.340", ID_CPU_1340},
    {Kind::Cpu, 1375, "1.365", ID_CPU_1365},
    {Kind::Cpu, 1400, "1.390", ID_CPU_1390},
    {Kind::Cpu, 1425, "1.415", ID_CPU_1415},
    {Kind::Cpu, 1450, "1.440", ID_CPU_1440},
    {Kind::Cpu, 1475, "1.465", ID_CPU_1465},
    {Kind::Cpu, 1500, "1.490", ID_CPU_1490},
    {Kind::Cpu, 1525, "1.515", ID_CPU_1515},
    {Kind::Cpu, 1550, "1.540", ID_CPU_1540},
    {Kind::Memory, 3, kDefaultVoltageValue, ID_MEM_DEFAULT},
    {Kind::Memory, 2, "+0.03", ID_MEM_PLUS30},
    {Kind::Memory, 1, "+0.06", ID_MEM_PLUS60},
    {Kind::Memory, 0, "+0.09", ID_MEM_PLUS90},
    {Kind::Chipset, 3, kDefaultVoltageValue, ID_CHIPSET_DEFAULT},
    {Kind::Chipset, 1, "+0.03", ID_CHIPSET_PLUS30},
    {Kind::Chipset, 2, "+0.06", ID_CHIPSET_PLUS60},
    {Kind::Chipset, 0, "+0.09", ID_CHIPSET_PLUS90},
}};

// CpuDefault shares the CPU rail, so AcceptedValues and FindVoltageCommand treat "default" as one
// of the CPU values.
Rail VoltageCommand::rail() const {
    switch (kind) {
    case Kind::CpuDefault:
    case Kind::Cpu:
        return Rail::Cpu;
    case Kind::Memory:
        return Rail::Memory;
    case Kind::Chipset:
        break;
    }
    return Rail::Chipset;
}

const std::array<VoltageRail, 3> g_voltageRails = {{
    {Rail::Cpu, "cpu"},
    {Rail::Memory, "memory"},
    {Rail::Chipset, "chipset"},
}};

std::string_view RailName(Rail rail) {
    for (const VoltageRail& named : g_voltageRails) {
        if (named.rail == rail) {
            return named.name;
        }
    }
    return {};
}

const VoltageRail* FindVoltageRail(std::string_view name) {
    const auto it = std::find_if(g_voltageRails.begin(), g_voltageRails.end(),
                                 [name](const VoltageRail& rail) { return rail.name == name; });
    return it == g_voltageRails.end() ? nullptr : &*it;
}

// Example for Memory: the four Memory rows in table order give "default|+0.03|+0.06|+0.09". For
// Cpu, the CpuDefault row comes first, then 1.340 through 1.540. A '|' goes only between values,
// never before the first.
std::string AcceptedValues(Rail rail) {
    std::string values;
    for (const VoltageCommand& command : g_voltageCommands) {
        if (command.rail() == rail) {
            if (!values.empty()) {
                values += '|';
            }
            values += command.value;
        }
    }
    return values;
}

// The label must match exactly, so "1.34" or "+.03" finds nothing. Within each rail the table's
// labels are distinct, so at most one row can match.
const VoltageCommand* FindVoltageCommand(Rail rail, std::string_view value) {
    const auto it = std::find_if(g_voltageCommands.begin(), g_voltageCommands.end(),
                                 [&](const VoltageCommand& command) {
                                     return command.rail() == rail && command.value == value;
                                 });
    return it == g_voltageCommands.end() ? nullptr : &*it;
}

// A menu id that is in no row, such as an item outside the voltage menu, gives null.
const VoltageCommand* FindVoltageCommand(unsigned menuId) {
    const auto it =
        std::find_if(g_voltageCommands.begin(), g_voltageCommands.end(),
                     [menuId](const VoltageCommand& command) { return command.menuId == menuId; });
    return it == g_voltageCommands.end() ? nullptr : &*it;
}

bool RunVoltageCommand(VoltageControl& control, const VoltageCommand& command) {
    switch (command.kind) {
    case Kind::CpuDefault:
        return control.SetCpuDefaultVoltage();
    case Kind::Cpu:
        // Cpu rows carry millivolts, so the item labelled "1.340" asks SetCpuVoltage for 1350.
        return control.SetCpuVoltage(command.argument);
    case Kind::Memory:
        return control.SetMemoryVoltage(command.argument);
    case Kind::Chipset: {
        // The shown chipset value is switched to the new step's nominal voltage before the write.
        // It is put back only when the write fails, so after a failure the panel keeps what it
        // showed before, including an empty (unknown) value.
        const auto previous = control.m_fChipsetVolt;
        control.m_fChipsetVolt = VoltageControl::ChipsetVoltage(command.argument);
        const bool done = control.SetChipsetVoltage(command.argument);
        if (!done) {
            control.m_fChipsetVolt = previous;
        }
        return done;
    }
    }
    // Every one of the four kinds returns inside the switch, so this is reached only for a value
    // outside them.
    return false;
}
