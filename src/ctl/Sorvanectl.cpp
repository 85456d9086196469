#include "ctl/Sorvanectl.h"

#include "ctl/CtlContext.h"
#include "ctl/ExitCode.h"
#include "ctl/ProgramVersion.h"
#include "settings/SettingsFile.h"

namespace {

// The settings of --config FILE, else of the shared file; what is wrong in them is told and left
// at its default.
Settings LoadCtlSettings(const CtlContext& context) {
    const auto& file = context.options.configFile;
    SettingsFile settings(file ? *file : DefaultSettingsPath());
    for (const SettingsError& error : settings.Load()) {
        context.Tell(error.Message());
    }
    return settings.Values();
}

int RunCommand(CtlContext& context) {
    switch (context.options.command) {
    case CtlOptions::Command::Help:
        std::fputs(UsageText(context.options.helpTopic).c_str(), context.out);
        return kExitDone;
    case CtlOptions::Command::Version:
        std::fprintf(context.out, "sorvanectl %s\n", kProgramVersion);
        return kExitDone;
    case CtlOptions::Command::Read:
        return RunRead(context);
    case CtlOptions::Command::Watch:
        return RunWatch(context);
    case CtlOptions::Command::Set:
        return RunSet(context);
    case CtlOptions::Command::Serve:
        return RunServe(context);
    case CtlOptions::Command::Service:
#ifdef _WIN32
        return RunService(context);
#else
        break;
#endif
    }
    return kExitUsage;
}

} // namespace

int RunSorvanectl(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.error.empty()) {
        std::fprintf(err, "sorvanectl: %s; see 'sorvanectl --help'\n", parsed.error.c_str());
        return kExitUsage;
    }
    CtlContext context{parsed.options, out, err, Settings{}, nullptr, nullptr};
    const auto command = parsed.options.command;
    if (command == CtlOptions::Command::Watch || command == CtlOptions::Command::Serve) {
        context.settings = LoadCtlSettings(context);
    }
    return RunCommand(context);
}
