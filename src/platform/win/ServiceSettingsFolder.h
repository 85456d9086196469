#pragma once

#include <string>

// Where the service keeps its settings (UTF-8): `%ProgramData%\Sorvane`. The service account has
// no user profile of its own, and the folder's access list is the installer's to set.
std::string ServiceSettingsFolder();
