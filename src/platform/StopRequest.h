#pragma once

// Ctrl+C, SIGTERM or the console closing ask a terminal command to stop; it finishes its work
// in hand and ends.
void InstallStopHandler();
bool StopRequested();
// Waits up to `milliseconds`; true when a stop was asked for meanwhile (or before).
bool WaitForStop(int milliseconds);
// Tells the handler that the command has finished (a closing console waits for this).
void StopFinished();
