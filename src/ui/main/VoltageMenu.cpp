#include "ui/main/VoltageMenu.h"

#include "framework/CMenu.h"
#include "voltage/VoltageCommand.h"

#include <string>
#include <string_view>

namespace {

using Rail = VoltageCommand::Rail;

// The voltage menu's place in the menu bar.
constexpr int kVoltageMenuPosition = 1;

constexpr const char* kVoltUnit = "伏";

// A rail's popup and how its default item reads.
struct RailPopup {
    Rail rail;
    const char* defaultLabel;
};

// In the order of the popups in the voltage menu.
constexpr RailPopup kRailPopups[] = {
    {Rail::Cpu, "默认"},
    {Rail::Memory, "默认电压"},
    {Rail::Chipset, "默认电压"},
};

// "1.340伏", "+ 0.03伏".
std::string ValueLabel(std::string_view value) {
    std::string label(value);
    if (label.starts_with('+')) {
        label.insert(1, " ");
    }
    return label + kVoltUnit;
}

void FillRailPopup(CMenu& popup, const RailPopup& railPopup) {
    for (const VoltageCommand& command : g_voltageCommands) {
        if (command.rail() != railPopup.rail) {
            continue;
        }
        if (command.value == kDefaultVoltageValue) {
            popup.AppendMenu(MF_STRING, command.menuId, railPopup.defaultLabel);
            popup.AppendMenu(MF_SEPARATOR);
        } else {
            popup.AppendMenu(MF_STRING, command.menuId, ValueLabel(command.value));
        }
    }
}

} // namespace

void FillVoltageMenu(CMenu& menuBar) {
    CMenu* voltageMenu = menuBar.GetSubMenu(kVoltageMenuPosition);
    for (int position = 0; position < static_cast<int>(std::size(kRailPopups)); ++position) {
        FillRailPopup(*voltageMenu->GetSubMenu(position), kRailPopups[position]);
    }
}
