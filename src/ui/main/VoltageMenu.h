#pragma once

class CMenu;

// Fills the voltage menu of `menuBar` from the voltage command table: each rail's popup gets its
// default, a separator, then its values in volts.
void FillVoltageMenu(CMenu& menuBar);
