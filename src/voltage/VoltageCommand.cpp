#include "voltage/VoltageCommand.h"

#include "res/resource.h"
#include "voltage/VoltageControl.h"

#include <algorithm>

using Kind = VoltageCommand::Kind;

// Each CPU label is 10 mV below the voltage its item requests.
const std::array<VoltageCommand, 18> g_voltageCommands = {{
    {ID_CPU_DEFAULT, Kind::CpuDefault, 0},
    {ID_CPU_1340, Kind::Cpu, 1350},
    {ID_CPU_1365, Kind::Cpu, 1375},
    {ID_CPU_1390, Kind::Cpu, 1400},
    {ID_CPU_1415, Kind::Cpu, 1425},
    {ID_CPU_1440, Kind::Cpu, 1450},
    {ID_CPU_1465, Kind::Cpu, 1475},
    {ID_CPU_1490, Kind::Cpu, 1500},
    {ID_CPU_1515, Kind::Cpu, 1525},
    {ID_CPU_1540, Kind::Cpu, 1550},
    {ID_MEM_DEFAULT, Kind::Memory, 3},
    {ID_MEM_PLUS30, Kind::Memory, 2},
    {ID_MEM_PLUS60, Kind::Memory, 1},
    {ID_MEM_PLUS90, Kind::Memory, 0},
    {ID_CHIPSET_DEFAULT, Kind::Chipset, 3},
    {ID_CHIPSET_PLUS30, Kind::Chipset, 1},
    {ID_CHIPSET_PLUS60, Kind::Chipset, 2},
    {ID_CHIPSET_PLUS90, Kind::Chipset, 0},
}};

const VoltageCommand* FindVoltageCommand(unsigned id) {
    const auto it = std::find_if(g_voltageCommands.begin(), g_voltageCommands.end(),
                                 [id](const VoltageCommand& command) { return command.id == id; });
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
