/*
 * Turns journal rows and start-profile events into single English lines for display. Each voltage
 * reading is shown with three decimals, or as "unknown" when it is absent.
 */
#include "session/VoltageEventText.h"

#include <cstdio>

namespace {

std::string VoltsText(const std::optional<double>& volts) {
    if (!volts) {
        return "unknown";
    }
    char text[32];
    // snprintf writes at most sizeof text bytes, so a value too long for the buffer is cut short
    // rather than overrunning it.
    std::snprintf(text, sizeof text, "%.3f V", *volts);
    return text;
}

} // namespace

std::string VoltageSetText(const JournalRow& row) {
    // The profile follows the source only when the row names one, e.g. "menu" alone or "menu
    // nightly".
    const std::string by = row.profile.empty() ? row.source : row.source + " " + row.profile;
    return by + " set " + row.rail + " to " + row.value + ": " + row.outcome + " (" +
           VoltsText(row.before) + " before, " + VoltsText(row.after) + " after)";
}

std::string StartProfileText(const StartProfileEvent& event) {
    const std::string profile = "profile " + event.profile + " at start: ";
    switch (event.kind) {
    case StartProfileEvent::Kind::Applied:
        return profile + "applied";
    case StartProfileEvent::Kind::Failed:
        return profile + "not applied: " + event.detail;
    case StartProfileEvent::Kind::Skipped:
        return profile + "NOT applied: the last run that applied it ended early (a crash, a hang "
                         "or a reset?)";
    case StartProfileEvent::Kind::TurnedOff:
        return profile + "NOT applied a second start in a row; apply-at-start " +
               (event.detail.empty() ? "is now off in the settings until turned on again"
                                     : "could not be turned off: " + event.detail);
    // Cleared falls out to the line after the switch, as does any kind the switch does not name.
    case StartProfileEvent::Kind::Cleared:
        break;
    }
    return profile + "this run has lasted; the start marker is cleared";
}
