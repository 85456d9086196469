#include "ctl/CtlContext.h"
#include "ctl/ExitCode.h"
#include "ctl/ReadingsText.h"
#include "ctl/SensorsJson.h"
#include "export/CsvFormat.h"
#include "session/WallClock.h"

namespace {

constexpr const char* kBusHeldText =
    "the hardware monitor's bus is held by another program; try again, or close the other "
    "monitoring program";

} // namespace

int RunRead(CtlContext& context) {
    if (const auto exit = context.Start(SimulatedBoard::Clock::Virtual)) {
        return *exit;
    }
    if (context.session->Tick(WallClockNow()) == MonitoringSession::TickResult::BusBusy) {
        context.Tell(kBusHeldText);
        return kExitBusHeld;
    }
    const Readings& readings = *context.session->Latest();
    std::string text;
    switch (context.options.format) {
    case CtlOptions::Format::Table:
        text = ReadingsTable(readings);
        break;
    case CtlOptions::Format::Json:
        text = SensorsJson(readings);
        break;
    case CtlOptions::Format::Csv:
        text = CsvHeaderRows() + CsvRow(readings);
        break;
    }
    std::fputs(text.c_str(), context.out);
    return kExitDone;
}
