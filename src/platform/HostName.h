#pragma once

#include <string>

// This computer's name (UTF-8), as its network knows it; empty when the system gives none.
std::string HostName();
