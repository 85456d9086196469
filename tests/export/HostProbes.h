#pragma once

// A port on 127.0.0.1 that was free a moment ago, for a server that cannot be asked to take
// any free port itself.
int FreeLoopbackPort();

// The resident memory of a process, in KiB; -1 when it cannot be read.
long ResidentKiB(int pid);
