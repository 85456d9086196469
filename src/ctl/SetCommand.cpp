#include "ctl/CtlContext.h"
#include "ctl/ExitCode.h"
#include "session/WallClock.h"
#include "voltage/VoltageCommand.h"

#include <cstdio>

namespace {

using Rail = VoltageCommand::Rail;
using ApplyResult = MonitoringSession::ApplyResult;

struct RailName {
    const char* name;
    Rail rail;
};

constexpr RailName kRails[] = {
    {"cpu", Rail::Cpu}, {"memory", Rail::Memory}, {"chipset", Rail::Chipset}};

// "1.340|1.365|...": the values a rail accepts, as the voltage menu offers them.
std::string AcceptedValues(Rail rail) {
    std::string values;
    for (const VoltageCommand& command : g_voltageCommands) {
        if (command.rail() == rail) {
            if (!values.empty()) {
                values += '|';
            }
            values += command.value;
        }
    }
    return values;
}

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

int ExitCodeOf(ApplyResult result) {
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

} // namespace

int RunSet(CtlContext& context) {
    const CtlOptions& options = context.options;
    const RailName* rail = nullptr;
    for (const RailName& candidate : kRails) {
        if (options.rail == candidate.name) {
            rail = &candidate;
        }
    }
    if (rail == nullptr) {
        context.Tell("set: unknown rail '" + options.rail + "'; give cpu, memory or chipset");
        return kExitUsage;
    }
    const VoltageCommand* command = FindVoltageCommand(rail->rail, options.value);
    if (command == nullptr) {
        context.Tell("set " + options.rail + ": '" + options.value + "' is not one of " +
                     AcceptedValues(rail->rail));
        return kExitUsage;
    }
    if (const auto exit = context.Start(SimulatedBoard::Clock::Virtual)) {
        return *exit;
    }
    const ApplyResult result = context.session->Apply(*command, WallClockNow());
    if (result != ApplyResult::Done) {
        context.Tell(Outcome(result));
        return ExitCodeOf(result);
    }
    std::fprintf(context.out, "%s set to %s\n", rail->name, std::string(command->value).c_str());
    if (rail->rail == Rail::Chipset) {
        context.session->ReadChipsetVoltage();
        if (const auto volts = context.session->ChipsetVolts()) {
            std::fprintf(context.out, "chipset reads back %.2f V\n", *volts);
        } else {
            std::fputs("chipset could not be read back\n", context.out);
        }
    }
    return kExitDone;
}
