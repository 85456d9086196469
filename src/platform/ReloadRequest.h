#pragma once

// A long-running command reads its settings again when asked: on Linux by SIGHUP, on Windows by
// the service control manager's parameter change. A SIGHUP that comes because the command's
// terminal has gone asks for a stop instead, as a closing terminal always has, unless the command
// started with SIGHUP ignored (nohup): then no hang-up stops it, and SIGHUP still reloads.
void InstallReloadHandler();
// Asks for a reload (async-signal-safe).
void RequestReload();
// Whether a reload was asked for since the last call.
bool TakeReloadRequest();
