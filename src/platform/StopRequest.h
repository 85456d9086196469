#pragma once

// Ctrl+C, SIGTERM or the console closing ask a terminal command to stop; it finishes its work
// in hand and ends.
void InstallStopHandler();
// Asks for a stop as those do (a service's stop control, for one).
void RequestStop();
bool StopRequested();
// Waits up to `milliseconds` (none when 0 or less) without waking meanwhile; ends at once when a
// stop is asked for. True when a stop was asked for meanwhile (or before).
bool WaitForStop(long long milliseconds);
// Tells the handler that the command has finished (a closing console waits for this).
void StopFinished();
