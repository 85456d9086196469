#include "voltage/VoltageCommand.h"

#include "voltage/VoltageControl.h"

#include <algorithm>

using Kind = VoltageCommand::Kind;
using Rail = VoltageCommand::Rail;

// Each CPU label is 10 mV below the voltage its item requests.
const std::array<VoltageCommand, 18> g_voltageCommands = {{
    {Kind::CpuDefault, 0, "default"},
    {Kind::Cpu, 1350, "1.340"},
    {Kind::Cpu, 1375, "1.365"},
    {Kind::Cpu, 1400, "1.390"},
    {Kind::Cpu, 1425, "1.415"},
    {Kind::Cpu, 1450, "1.440"},
    {Kind::Cpu, 1475, "1.465"},
    {Kind::Cpu, 1500, "1.490"},
    {Kind::Cpu, 1525, "1.515"},
    {Kind::Cpu, 1550, "1.540"},
    {Kind::Memory, 3, "default"},
    {Kind::Memory, 2, "+0.03"},
    {Kind::Memory, 1, "+0.06"},
    {Kind::Memory, 0, "+0.09"},
    {Kind::Chipset, 3, "default"},
    {Kind::Chipset, 1, "+0.03"},
    {Kind::Chipset, 2, "+0.06"},
    {Kind::Chipset, 0, "+0.09"},
}};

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

const VoltageCommand* FindVoltageCommand(Rail rail, std::string_view value) {
    const auto it = std::find_if(g_voltageCommands.begin(), g_voltageCommands.end(),
                                 [&](const VoltageCommand& command) {
                                     return command.rail() == rail && command.value == value;
                                 });
    return it == g_voltageCommands.end() ? nullptr : &*it;
}

bool RunVoltageCommand(VoltageControl& control, const VoltageCommand& command) {
    switch (command.kind) {
    case Kind::CpuDefault:
        return control.SetCpuDefaultVoltage();
    case Kind::Cpu:
        return control.SetCpuVoltage(command.argument);
    case Kind::Memory:
        return control.SetMemoryVoltage(command.argument);
    case Kind::Chipset: {
        const auto previous = control.m_fChipsetVolt;
        control.m_fChipsetVolt = VoltageControl::ChipsetVoltage(command.argument);
        const bool done = control.SetChipsetVoltage(command.argument);
        if (!done) {
            control.m_fChipsetVolt = previous;
        }
        return done;
    }
    }
    return false;
}
