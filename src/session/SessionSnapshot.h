#pragma once

#include <string>

#include "export/PublishedState.h"
#include "session/MonitoringSession.h"

// What the export publishes of the session now, copied.
PublishedState SnapshotOf(const MonitoringSession& session, bool simulated, std::string version);
