#pragma once

#include <array>
#include <string_view>

class VoltageControl;

// One regulator setting a user can ask for, named by its rail and its value as the voltage menu
// labels it ("1.340", "default", "+0.03").
struct VoltageCommand {
    enum class Kind { CpuDefault, Cpu, Memory, Chipset };
    enum class Rail { Cpu, Memory, Chipset };

    Kind kind;
    int argument; // millivolts for Cpu, the step code for Memory and Chipset
    std::string_view value;

    Rail rail() const;
};

extern const std::array<VoltageCommand, 18> g_voltageCommands;

// The command for `value` on `rail`, or null.
const VoltageCommand* FindVoltageCommand(VoltageCommand::Rail rail, std::string_view value);

// Makes the command's setting. A chipset command shows its nominal voltage from then on; when
// the setting fails the previous chipset value stays. True when the setting succeeded.
bool RunVoltageCommand(VoltageControl& control, const VoltageCommand& command);
