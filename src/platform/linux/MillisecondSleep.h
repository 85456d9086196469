#pragma once

// Sleeps for at least `milliseconds`, resuming after signals.
void SleepMilliseconds(unsigned milliseconds);
