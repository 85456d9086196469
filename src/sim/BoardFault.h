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
    Spike,          // every kSpikeEveryReads-th read of the CPU temperature is kSpikeCelsius high
    Stuck,          // the system temperature register holds kStuckSystemCelsius, whatever it is
    OpenThermistor, // the system thermistor is open: its input reads the top of the scale
};

// A single-tick spike now and then: once in 20 reads (ten seconds at 500 ms a tick), 40 degrees.
constexpr int kSpikeEveryReads = 20;
constexpr int kSpikeCelsius = 40;
constexpr int kStuckSystemCelsius = 38;
