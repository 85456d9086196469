#pragma once

#include <string>

// The folder (UTF-8) where this user's copy of the program keeps its settings:
// `%APPDATA%\Sorvane` on Windows; `$XDG_CONFIG_HOME/sorvane` (when absolute), else
// `~/.config/sorvane`, on Linux. The folder may not exist yet.
std::string ProgramConfigFolder();
