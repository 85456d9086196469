#pragma once

#include <filesystem>

// The folder where this user's copy of the program keeps its settings: `%APPDATA%\Sorvane` on
// Windows; `$XDG_CONFIG_HOME/sorvane` (when absolute), else `~/.config/sorvane`, on Linux. The
// folder may not exist yet.
std::filesystem::path ProgramConfigFolder();
