#pragma once

// The program's version, as the build passes it in (the CMake project's version).
constexpr const char* kProgramVersion = SORVANE_VERSION;
