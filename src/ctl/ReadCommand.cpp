/*
 * Implements `sorvanectl read`. It starts a session, takes a single tick and prints that tick's
 * readings as a table, as sensors JSON, or as the CSV headers plus one row. A busy bus and a
 * missing monitor chip each stop it with their own exit code before anything goes on stdout.
 */
#include "ctl/CtlContext.h"
#include "ctl/ExitCode.h"
#include "ctl/ReadingsText.h"
#include "ctl/SensorsJson.h"
#include "log/CsvFormat.h"
#include "session/SensorLabelsOf.h"
#include "session/WallClock.h"

namespace {

constexpr const char* kBusHeldText =
    "the hardware monitor's bus is held by another program; try again, or close the other "
    "monitoring program";
constexpr const char* kChipMissingText =
    "no hardware monitor answers at ports 0x295/0x296 (every register reads 0xFF): the board is "
    "not of the supported family, or its monitor is off; nothing was read";

} // namespace

int RunRead(CtlContext& context) {
    if (const auto exit = context.Start(SimulatedBoard::Clock::Virtual)) {
        return *exit;
    }
    // One tick at the wall-clock time. When the bus is held by another program the command gives
    // exit 4 and prints nothing.
    if (context.host->Tick(WallClockNow()) == MonitoringSession::TickResult::BusBusy) {
        context.Tell(kBusHeldText);
        return kExitBusHeld;
    }
    const Readings& readings = *context.Session().Latest();
    if (readings.chipMissing) {
        context.Tell(kChipMissingText);
        return kExitChipMissing;
    }
    // The labels come from the session's current settings, so renamed sensors show under their
    // labels in the table and the CSV headers.
    const SensorLabels labels = SensorLabelsOf(context.Session().CurrentSettings());
    std::string text;
    switch (context.options.format) {
    case CtlOptions::Format::Table:
        text = ReadingsTable(readings, labels);
        break;
    case CtlOptions::Format::Json:
        text = SensorsJson(readings);
        break;
    case CtlOptions::Format::Csv:
        text = CsvHeaderRows(labels) + CsvRow(readings);
        break;
    }
    std::fputs(text.c_str(), context.out);
    return kExitDone;
}
