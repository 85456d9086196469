#pragma once

#include <string>

// Where the service keeps its settings (UTF-8): the system's ProgramData folder (the known
// folder, whatever the calling process's environment says) and in it `Sorvane`. The service
// account has no user profile of its own, and the folder's access list is the installer's to set.
std::string ServiceSettingsFolder();
