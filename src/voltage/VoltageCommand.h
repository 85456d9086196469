#pragma once

#include <array>

class VoltageControl;

// One item of the voltage menu and the regulator setting it makes.
struct VoltageCommand {
    enum class Kind { CpuDefault, Cpu, Memory, Chipset };

    unsigned id;
    Kind kind;
    int argument; // millivolts for Cpu, the step code for Memory and Chipset
};

extern const std::array<VoltageCommand, 18> g_voltageCommands;

// The command with menu id `id`, or null.
const VoltageCommand* FindVoltageCommand(unsigned id);

// Makes the command's setting. A chipset command shows its nominal voltage from then on; when
// the setting fails the previous chipset value stays. True when the setting succeeded.
bool RunVoltageCommand(VoltageControl& control, const VoltageCommand& command);
