/*
 * Gives the folder for this program's settings: XDG_CONFIG_HOME when it is absolute, otherwise the
 * home folder's .config, with the program's folder name appended either way.
 */
#include "platform/ProgramConfigFolder.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr const char* kProgramFolder = "sorvane";

std::filesystem::path HomeFolder() {
    // HOME wins when it is set and not empty. Otherwise the password entry of the real user is
    // used, or an empty path, which leaves a relative result under .config.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr ? std::filesystem::path(user->pw_dir) : std::filesystem::path();
}

// The base folder of user settings; a relative XDG_CONFIG_HOME is to be ignored.
std::filesystem::path ConfigBase() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr) {
        const std::filesystem::path base(xdg);
        if (base.is_absolute()) {
            return base;
        }
    }
    return HomeFolder() / ".config";
}

} // namespace

std::string ProgramConfigFolder() {
    return (ConfigBase() / kProgramFolder).string();
}
