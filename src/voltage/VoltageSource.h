#pragma once

#include <string_view>

// Who asked for a regulator setting.
enum class VoltageSource { Menu, Ctl, Guard, Profile };

// How the journal and the export name a source: "menu", "sorvanectl", "guard", "profile".
constexpr std::string_view SourceName(VoltageSource source) {
    switch (source) {
    case VoltageSource::Menu:
        return "menu";
    case VoltageSource::Ctl:
        return "sorvanectl";
    case VoltageSource::Guard:
        return "guard";
    case VoltageSource::Profile:
        break;
    }
    return "profile";
}
