/*
 * Runs a sorvanectl command line. It parses the line, loads settings for the commands that need
 * them (or whenever --config is given), then dispatches to the command's Run function and returns
 * its exit code. A parse error, or a --config file that does not exist, ends with the usage exit
 * code before any command runs.
 */
#include "ctl/Sorvanectl.h"

#include "ctl/CtlContext.h"
#include "ctl/ExitCode.h"
#include "ctl/ProgramVersion.h"
#include "settings/SettingsFile.h"

#include <algorithm>
#include <optional>

namespace {

// The settings of --config FILE, else of the shared file: what is wrong in them is told and left
// at its default, keys this version does not know are named. Nothing when --config names a file
// that does not exist (only the shared file may be missing).
std::optional<Settings> LoadCtlSettings(const CtlContext& context) {
    const auto& given = context.options.configFile;
    SettingsFile file(given ? *given : DefaultSettingsPath());
    const std::vector<SettingsError> errors =
        file.Load(given ? SettingsFile::Missing::IsAnError : SettingsFile::Missing::MeansDefaults);
    // A missing --config file ends here, before any of its errors are told. When the shared file
    // is absent, defaults are loaded instead.
    if (given && !errors.empty() && errors[0].kind == SettingsErrorKind::Missing) {
        context.Tell("--config " + *given + ": no such file");
        return std::nullopt;
    }
    for (const SettingsError& error : errors) {
        context.Tell(error.Message());
    }
    for (const SettingsError& warning : file.Warnings()) {
        context.Tell("warning: " + warning.Message());
    }
    // An error with no key concerns the file as a whole, so its values are not used and the
    // defaults stand. NotSaved is the one keyless kind that does not count.
    const bool unused = std::ranges::any_of(errors, [](const SettingsError& error) {
        return error.key.empty() && error.kind != SettingsErrorKind::NotSaved;
    });
    if (unused) {
        context.Tell(file.Path() + ": not used; the defaults are in force");
    }
    return file.Values();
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
    case CtlOptions::Command::Journal:
        return RunJournal(context);
    case CtlOptions::Command::Profile:
        return RunProfile(context);
    case CtlOptions::Command::Serve:
        return RunServe(context);
    case CtlOptions::Command::Notify:
        return RunNotify(context);
    case CtlOptions::Command::Service:
#ifdef _WIN32
        return RunService(context);
#else
        break;
#endif
    case CtlOptions::Command::Logon:
        return RunLogon(context);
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
    CtlContext context(parsed.options, out, err);
    const auto command = parsed.options.command;
    // Help, version, read, set, journal, service and logon skip the settings file unless --config
    // is given. They keep the settings the context was built with.
    if (command == CtlOptions::Command::Watch || command == CtlOptions::Command::Serve ||
        command == CtlOptions::Command::Notify || command == CtlOptions::Command::Profile ||
        parsed.options.configFile) {
        const std::optional<Settings> settings = LoadCtlSettings(context);
        if (!settings) {
            return kExitUsage;
        }
        context.settings = *settings;
    }
    return RunCommand(context);
}
