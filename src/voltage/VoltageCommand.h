#pragma once

#include <array>
#include <string>
#include <string_view>

class VoltageControl;

// One regulator setting a user can ask for, named by its rail and its value as the voltage menu
// labels it ("1.340", "default", "+0.03"), and the id of its menu item.
struct VoltageCommand {
    enum class Kind { CpuDefault, Cpu, Memory, Chipset };
    enum class Rail { Cpu, Memory, Chipset };

    Kind kind;
    int argument; // millivolts for Cpu, the step code for Memory and Chipset
    std::string_view value;
    unsigned menuId;

    Rail rail() const;
};

// The value of a rail's default setting.
inline constexpr std::string_view kDefaultVoltageValue = "default";

// Every command, rail by rail in menu order.
extern const std::array<VoltageCommand, 18> g_voltageCommands;

// A rail as the terminal tool and the published state name it.
struct VoltageRail {
    VoltageCommand::Rail rail;
    std::string_view name;
};

extern const std::array<VoltageRail, 3> g_voltageRails;

// The name of `rail` ("cpu", "memory", "chipset").
std::string_view RailName(VoltageCommand::Rail rail);

// The rail named `name`, or null.
const VoltageRail* FindVoltageRail(std::string_view name);

// "default|+0.03|+0.06|+0.09": the values `rail` accepts, in menu order.
std::string AcceptedValues(VoltageCommand::Rail rail);

// The command for `value` on `rail`, or null.
const VoltageCommand* FindVoltageCommand(VoltageCommand::Rail rail, std::string_view value);

// The command of voltage menu item `menuId`, or null.
const VoltageCommand* FindVoltageCommand(unsigned menuId);

// Makes the command's setting. A chipset command shows its nominal voltage from then on; when
// the setting fails the previous chipset value stays. True when the setting succeeded.
bool RunVoltageCommand(VoltageControl& control, const VoltageCommand& command);
