/*
 * Implements `sorvanectl profile` and `sorvanectl journal`. Listing profiles and printing the
 * journal read only the settings and the journal file. Applying a profile is the one path that
 * opens the board, through CtlContext::Start, and hands the profile to the session; on failure,
 * the session's last journal row names the rail and the outcome.
 */
#include "ctl/CtlContext.h"
#include "ctl/ExitCode.h"
#include "platform/RegularFileRead.h"
#include "session/WallClock.h"
#include "settings/VoltageProfileSettings.h"
#include "voltage/VoltageJournal.h"

#include <cstdio>

namespace {

using ApplyResult = MonitoringSession::ApplyResult;

constexpr std::string_view kList = "list";
constexpr std::string_view kApply = "apply";
// A journal larger than this is not printed.
constexpr std::uint64_t kJournalPrintMaxBytes = 64ull * 1024 * 1024;

// Prints one line, for example "<name> cpu <value> memory <value> chipset <value>", with a mark
// when the profile is applied at start.
void PrintProfile(std::FILE* out, const VoltageProfile& profile, bool atStart) {
    std::fprintf(out, "%s cpu %s memory %s chipset %s%s\n", profile.name.c_str(),
                 profile.cpu.c_str(), profile.memory.c_str(), profile.chipset.c_str(),
                 atStart ? " (applied at start)" : "");
}

int Apply(CtlContext& context, const std::string& name) {
    // The profile is looked up before Start, so an unknown name never opens the board.
    const VoltageProfile* profile = FindProfile(context.settings, name);
    if (profile == nullptr) {
        context.Tell("profile apply: no profile '" + name + "' in " + context.SettingsPath());
        return kExitUsage;
    }
    if (const auto exit = context.Start(SimulatedBoard::Clock::Virtual)) {
        return *exit;
    }
    const ApplyResult result = context.Session().ApplyProfile(*profile, WallClockNow());
    // The last journal row is that of the setting where the apply stopped; when there is no row,
    // the message leaves the rail and outcome out.
    const std::optional<JournalRow>& last = context.Session().LastJournalRow();
    if (result != ApplyResult::Done) {
        context.Tell("profile " + name + ": " + (last ? last->rail + " " + last->outcome : "") +
                     "; the rails before it are set");
        // The failure's exit code comes from ApplyExitCode, the same mapping set uses.
        return ApplyExitCode(result);
    }
    std::fprintf(context.out, "profile %s applied\n", name.c_str());
    return kExitDone;
}

} // namespace

int RunProfile(CtlContext& context) {
    const std::vector<std::string>& arguments = context.options.positional;
    // No arguments, or "list" alone, lists the profiles. With no profiles it prints nothing and
    // still exits 0.
    if (arguments.empty() || (arguments[0] == kList && arguments.size() == 1)) {
        for (const VoltageProfile& profile : context.settings.profiles) {
            const StartProfileSettings& start = context.settings.startProfile;
            // A profile is marked only when the start profile is enabled and has exactly this
            // name.
            PrintProfile(context.out, profile, start.enabled && start.profile == profile.name);
        }
        return kExitDone;
    }
    // Exactly two arguments are needed, so "list x" and a bare "apply" reach the usage message.
    if (arguments[0] == kApply && arguments.size() == 2) {
        return Apply(context, arguments[1]);
    }
    context.Tell("profile: give list, or apply NAME");
    return kExitUsage;
}

int RunJournal(CtlContext& context) {
    const std::string path = VoltageJournalPath(context.SettingsPath());
    const RegularFileRead read = ReadRegularFile(path, kJournalPrintMaxBytes);
    // A journal that does not exist yet is not an error: exit 0 with a note on stderr.
    if (read.outcome == FileReadOutcome::Missing) {
        context.Tell(path + ": no voltage setting journaled yet");
        return kExitDone;
    }
    if (read.outcome != FileReadOutcome::Read) {
        context.Tell(path + ": cannot be read: " + read.error.message());
        // Any other outcome that is not Read, such as a failed read, exits with 6.
        return kExitCannotServe;
    }
    std::fputs(read.text.c_str(), context.out);
    return kExitDone;
}
