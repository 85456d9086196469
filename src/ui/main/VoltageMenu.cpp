#include "ui/main/VoltageMenu.h"

#include "res/resource.h"
#include "voltage/VoltageCommand.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

using Rail = VoltageCommand::Rail;

struct VoltageMenuItem {
    unsigned id;
    Rail rail;
    std::string_view value;
};

constexpr std::array<VoltageMenuItem, 18> kVoltageMenu = {{
    {ID_CPU_DEFAULT, Rail::Cpu, "default"},
    {ID_CPU_1340, Rail::Cpu, "1.340"},
    {ID_CPU_1365, Rail::Cpu, "1.365"},
    {ID_CPU_1390, Rail::Cpu, "1.390"},
    {ID_CPU_1415, Rail::Cpu, "1.415"},
    {ID_CPU_1440, Rail::Cpu, "1.440"},
    {ID_CPU_1465, Rail::Cpu, "1.465"},
    {ID_CPU_1490, Rail::Cpu, "1.490"},
    {ID_CPU_1515, Rail::Cpu, "1.515"},
    {ID_CPU_1540, Rail::Cpu, "1.540"},
    {ID_MEM_DEFAULT, Rail::Memory, "default"},
    {ID_MEM_PLUS30, Rail::Memory, "+0.03"},
    {ID_MEM_PLUS60, Rail::Memory, "+0.06"},
    {ID_MEM_PLUS90, Rail::Memory, "+0.09"},
    {ID_CHIPSET_DEFAULT, Rail::Chipset, "default"},
    {ID_CHIPSET_PLUS30, Rail::Chipset, "+0.03"},
    {ID_CHIPSET_PLUS60, Rail::Chipset, "+0.06"},
    {ID_CHIPSET_PLUS90, Rail::Chipset, "+0.09"},
}};

} // namespace

const VoltageCommand* FindVoltageCommand(unsigned id) {
    const auto it = std::find_if(kVoltageMenu.begin(), kVoltageMenu.end(),
                                 [id](const VoltageMenuItem& item) { return item.id == id; });
    return it == kVoltageMenu.end() ? nullptr : FindVoltageCommand(it->rail, it->value);
}
