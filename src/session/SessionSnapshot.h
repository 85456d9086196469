#pragma once

#include <string>

#include "export/MetricsSnapshot.h"
#include "session/MonitoringSession.h"

// What the export publishes of the session now, copied.
MetricsSnapshot SnapshotOf(const MonitoringSession& session, bool simulated, std::string version);
