#pragma once

// A fault the simulated board can be put into.
enum class BoardFault {
    None,
    PortAccessRefused, // the port-access driver refuses to start
    NoDevice,          // nothing acknowledges the regulator's address
    BusError,          // the regulator answers with a device error
    ControllerBusy,    // the SMBus controller stays busy and never reports done
    StaleData,         // transactions time out; the data register keeps its old byte
    ChipAbsent,        // nothing answers at the hardware monitor's ports: every read is 0xFF
};
