#pragma once

#include "platform/win/ServiceHost.h"
#include "service/ServiceEvents.h"

#include <optional>
#include <string>

// How the service runs: its settings file, the simulated board instead of the ports, and an
// address to serve on in place of the file's export.listen.
struct ServiceRunOptions {
    std::string settingsPath;
    bool simulate = false;
    int intervalMs = 0;
    std::optional<std::string> listen;
};

// The service's body: one session host configured by the settings file (alarms, thermal guard,
// CSV log, export over HTTP and as a textfile). Starting until the first tick, running after it;
// a parameter change reads the settings again; a stop ends the tick in hand, brings the textfile
// and the log up to it and reports stopped. What happens goes to `events`. Returns the exit code
// it stopped with.
int RunServiceSession(ServiceHost& host, const ServiceRunOptions& options,
                      ServiceEventSink& events);
