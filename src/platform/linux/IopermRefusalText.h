#pragma once

#include "platform/PortRange.h"

#include <string>

// Why ioperm refused `range` with `error` (an errno value), with what the user can do about it:
// the privilege it needs, or that this kernel gives no port access at all (as in most virtual
// machines and containers), where the board cannot be read.
std::string IopermRefusalText(const PortRange& range, int error);
