/*
 * Runs `set` on a voltage rail. With no arguments it prints every rail's accepted values; with
 * only a rail it prints that rail's values. With a rail and a value it finds the matching command,
 * starts a session on the virtual clock, applies the command, and prints the voltage before, the
 * value set and the voltage read after. Values are compared as numbers in millionths, so different
 * spellings of one label agree.
 */
#include "ctl/CtlContext.h"
#include "ctl/ExitCode.h"
#include "session/WallClock.h"
#include "voltage/VoltageCommand.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

using Rail = VoltageCommand::Rail;
using ApplyResult = MonitoringSession::ApplyResult;

// Values are compared in millionths, which tells every listed value from its neighbours.
constexpr double kMicroUnits = 1e6;

// The line told for a failed apply. Done gives an empty string, since a successful apply is never
// told through this.
std::string Outcome(ApplyResult result) {
    switch (result) {
    case ApplyResult::Done:
        break;
    case ApplyResult::NoPortAccess:
        return "port access refused";
    case ApplyResult::BusBusy:
        return "the SMBus is held by another program; the setting was not made. Try again, or "
               "close the other program that uses the SMBus";
    case ApplyResult::RegulatorSilent:
        return "the regulator did not answer; the setting is not complete. Check the board, then "
               "set the value again";
    }
    return {};
}

// The command on `rail` whose menu label equals `value` as a number ("1.34" is "1.340", "0.03"
// is "+0.03"), or whose label is `value` ("default").
const VoltageCommand* FindByValue(Rail rail, std::string_view value) {
    // Turns a label or argument into millionths, or nothing when the text is not wholly a number.
    // std::from_chars takes no leading '+', so one is dropped first, and trailing text such as
    // "1.3V" gives nothing. Example: "1.34" and "1.340" both give 1340000; "+0.03" and "0.03" both
    // give 30000.
    const auto number = [](std::string_view text) -> std::optional<long long> {
        if (text.starts_with('+')) {
            text.remove_prefix(1);
        }
        double parsed = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (error != std::errc() || end != text.data() + text.size()) {
            return std::nullopt;
        }
        return std::llround(parsed * kMicroUnits);
    };
    const auto wanted = number(value);
    for (const VoltageCommand& command : g_voltageCommands) {
        // The `wanted &&` guard is needed because number() gives nothing for every non-numeric
        // label, and two empty optionals compare equal. Without the guard, a non-numeric argument
        // would match the first non-numeric label on the rail.
        if (command.rail() == rail &&
            (command.value == value || (wanted && number(command.value) == wanted))) {
            return &command;
        }
    }
    return nullptr;
}

// The rail's voltage as the board shows it now: the hardware monitor's reading for the CPU and
// memory, the regulator's nominal value read back for the chipset.
std::string RailVoltage(CtlContext& context, const VoltageRail& rail) {
    MonitoringSession& session = context.Session();
    const Sensor sensor = rail.rail == Rail::Chipset ? Sensor::ChipsetVolts
                          : rail.rail == Rail::Cpu   ? Sensor::CpuVolts
                                                     : Sensor::MemoryVolts;
    std::optional<double> volts;
    // The chipset is read from the regulator directly. The other rails take one session tick, and
    // a tick that does not read leaves the voltage unknown.
    if (sensor == Sensor::ChipsetVolts) {
        session.ReadChipsetVoltage();
        volts = session.ChipsetVolts();
    } else if (session.Tick(WallClockNow()) == MonitoringSession::TickResult::Read) {
        volts = ValueOf(*session.Latest(), sensor);
    }
    return volts ? FormatReading(sensor, *volts) + " V" : "unknown";
}

// "cpu, memory or chipset".
std::string RailChoices() {
    std::string choices;
    // Joins the rail names with commas and puts " or " before the last: three rails give "a, b or
    // c", two give "a or b", and one gives just its name.
    for (std::size_t i = 0; i < g_voltageRails.size(); ++i) {
        if (i > 0) {
            choices += i + 1 == g_voltageRails.size() ? " or " : ", ";
        }
        choices += g_voltageRails[i].name;
    }
    return choices;
}

void PrintAcceptedValues(std::FILE* out, const VoltageRail& rail) {
    std::fprintf(out, "%s %s\n", std::string(rail.name).c_str(), AcceptedValues(rail.rail).c_str());
}

} // namespace

// Maps each apply result to its exit code. RegulatorSilent leaves the switch and takes the code
// after it.
int ApplyExitCode(ApplyResult result) {
    switch (result) {
    case ApplyResult::Done:
        return kExitDone;
    case ApplyResult::NoPortAccess:
        return kExitPortAccessRefused;
    case ApplyResult::BusBusy:
        return kExitBusHeld;
    case ApplyResult::RegulatorSilent:
        break;
    }
    return kExitRegulatorSilent;
}

int RunSet(CtlContext& context) {
    const std::vector<std::string>& arguments = context.options.positional;
    if (arguments.empty()) {
        for (const VoltageRail& rail : g_voltageRails) {
            PrintAcceptedValues(context.out, rail);
        }
        return kExitDone;
    }
    const VoltageRail* rail = FindVoltageRail(arguments[0]);
    if (rail == nullptr) {
        context.Tell("set: unknown rail '" + arguments[0] + "'; give " + RailChoices());
        return kExitUsage;
    }
    if (arguments.size() == 1) {
        PrintAcceptedValues(context.out, *rail);
        return kExitDone;
    }
    // The rail and the value are both checked before the session starts, so a usage error never
    // touches the board.
    const VoltageCommand* command = FindByValue(rail->rail, arguments[1]);
    if (command == nullptr) {
        context.Tell("set " + arguments[0] + ": '" + arguments[1] + "' is not one of " +
                     AcceptedValues(rail->rail));
        return kExitUsage;
    }
    if (const auto exit = context.Start(SimulatedBoard::Clock::Virtual)) {
        return *exit;
    }
    // Read before Apply so that "was" shows the voltage before the change. RailVoltage is called
    // again afterwards for the new reading.
    const std::string before = RailVoltage(context, *rail);
    const ApplyResult result =
        context.Session().Apply(*command, WallClockNow(), VoltageSource::Ctl);
    if (result != ApplyResult::Done) {
        context.Tell(Outcome(result));
        return ApplyExitCode(result);
    }
    const std::string name(rail->name);
    std::fprintf(context.out, "%s was %s\n", name.c_str(), before.c_str());
    std::fprintf(context.out, "%s set to %s\n", name.c_str(), std::string(command->value).c_str());
    // The chipset line says "reads back" because its value is the regulator's nominal value, not a
    // monitor reading.
    std::fprintf(context.out, "%s %s %s\n", name.c_str(),
                 rail->rail == Rail::Chipset ? "reads back" : "now reads",
                 RailVoltage(context, *rail).c_str());
    return kExitDone;
}
