#pragma once

#include "ctl/CtlContext.h"
#include "service/ServiceEvents.h"
#include "platform/win/ServiceHost.h"

#include <string>

// The service's body: one monitoring session as `serve` runs it, configured by the settings file
// at `settingsPath` (alarms, thermal guard, CSV log, export over HTTP and as a textfile). Starting
// until the first tick, running after it; a parameter change reads the settings again; a stop
// ends the tick in hand, brings the textfile and the log up to it and reports stopped. What
// happens goes to `events`. Returns the exit code it stopped with.
int RunServiceSession(ServiceHost& host, CtlContext& context, const std::string& settingsPath,
                      ServiceEventSink& events);
