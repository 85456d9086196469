#pragma once

struct VoltageCommand;

// The voltage command of menu item `id`, or null.
const VoltageCommand* FindVoltageCommand(unsigned id);
