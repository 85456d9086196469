/*
 * Reads and writes the "notify" section of the settings document. ReadNotifySection walks each
 * entry of "targets" and hands each object to a TargetReader. The reader checks every member and
 * appends errors carrying the dotted key and the nearest text position. Only targets read without
 * error are kept, and a target whose name is already taken is rejected. NotifySectionJson goes the
 * other way, writing only the members that fit a target's type or differ from their defaults. The
 * event and type name tables are indexed by the enum values, so their order must match the enum
 * declarations.
 */
#include "settings/NotifySection.h"

#include "settings/SettingsFields.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace {

using Json = nlohmann::ordered_json;

// Entry i is the name of NotifyEventKind value i, so the order must follow the enum, and the size
// is tied to kNotifyEventKindCount.
constexpr std::array<std::string_view, kNotifyEventKindCount> kEventNames = {
    "alarm_raised", "alarm_cleared",  "guard_acted", "guard_failed",
    "chip_missing", "readings_stale", "log_failing", "test"};
// Ordered as NotifyTargetType: Webhook, Ntfy, Command; the cast in Read turns a found index
// straight into the enum.
constexpr std::array<std::string_view, 3> kTypeNames = {"webhook", "ntfy", "command"};
// Upper bound for timeout_seconds. The error text in Timeout repeats 600, so both must change
// together.
constexpr double kLongestCommandSeconds = 600;

// Reads one target, collecting what is wrong with it.
class TargetReader {
public:
    // The reader keeps references to the target object, the positions and the shared error list,
    // so it must not outlive the call that made it. `path` is the target's own path, e.g.
    // {"notify", "targets", "1"}.
    TargetReader(const Json& object, JsonPath path, const JsonKeyPositions& positions,
                 std::vector<SettingsError>& errors)
        : m_object(object), m_path(std::move(path)), m_positions(positions), m_errors(errors) {}

    std::optional<NotifyTarget> Read() {
        NotifyTarget target;
        // Errors are counted from here, so a target is dropped when any of its own members added
        // one, whatever earlier targets left in the shared list.
        const std::size_t errorsBefore = m_errors.size();
        String("name", target.name, true);
        std::string type;
        if (String("type", type, true)) {
            const auto found = std::ranges::find(kTypeNames, type);
            if (found == kTypeNames.end()) {
                Report("type", "unknown type \"" + type + "\": webhook, ntfy or command");
            } else {
                target.type = static_cast<NotifyTargetType>(found - kTypeNames.begin());
            }
        }
        // When the type is missing or unknown, target.type stays Webhook. url is required only for
        // webhook and ntfy targets, and argv only for commands, and each only when nothing has
        // failed so far. So an unknown type does not also report a missing url or argv.
        const bool http = target.type != NotifyTargetType::Command;
        String("url", target.url, http && m_errors.size() == errorsBefore);
        String("token", target.token, false);
        String("ca_file", target.caFile, false);
        Headers(target.headers);
        Argv(target.argv, !http && m_errors.size() == errorsBefore);
        Timeout(target.timeoutSeconds);
        Events(target.events);
        if (m_errors.size() != errorsBefore) {
            return std::nullopt;
        }
        return target;
    }

private:
    // An empty key reports against the target itself. Otherwise the key is appended, giving a
    // dotted key such as "notify.targets.1.url" and the position of that key, or of the nearest
    // enclosing key the text has.
    void Report(const std::string& key, std::string reason) {
        JsonPath path = m_path;
        if (!key.empty()) {
            path.push_back(key);
        }
        m_errors.push_back({SettingsErrorKind::ImpossibleValue,
                            {},
                            DottedKey(path),
                            m_positions.Nearest(path),
                            std::move(reason)});
    }

    const Json* Member(const char* key) const {
        const auto found = m_object.find(key);
        return found == m_object.end() ? nullptr : &*found;
    }

    // Returns true only when a non-empty string was stored, and leaves `target` untouched
    // otherwise. An empty string counts as missing. A non-string is reported even when the member
    // is optional.
    bool String(const char* key, std::string& target, bool required) {
        const Json* value = Member(key);
        if (value == nullptr ||
            (value->is_string() && value->get_ref<const std::string&>().empty())) {
            if (required) {
                Report(key, "missing: a target needs it");
            }
            return false;
        }
        if (!value->is_string()) {
            Report(key, "must be a string");
            return false;
        }
        target = value->get<std::string>();
        return true;
    }

    // Headers are taken in the file's order. The first bad entry (a non-string value or an empty
    // name) reports one error and stops. Headers taken before it stay in the vector, but the
    // target is dropped because an error was added.
    void Headers(std::vector<std::pair<std::string, std::string>>& headers) {
        const Json* value = Member("headers");
        if (value == nullptr) {
            return;
        }
        if (!value->is_object()) {
            Report("headers", "must be an object of names and texts");
            return;
        }
        for (const auto& [name, text] : value->items()) {
            if (!text.is_string() || name.empty()) {
                Report("headers", "must be an object of names and texts");
                return;
            }
            headers.emplace_back(name, text.get<std::string>());
        }
    }

    void Argv(std::vector<std::string>& argv, bool required) {
        const Json* value = Member("argv");
        if (value == nullptr) {
            if (required) {
                Report("argv", "missing: a command target needs the program and its arguments");
            }
            return;
        }
        // argv must be a non-empty array of strings. Because of the short-circuit below, front()
        // is read only after the array is known to be non-empty and all strings; the program name
        // in front must also be non-empty.
        const bool texts =
            value->is_array() && !value->empty() &&
            std::ranges::all_of(*value, [](const Json& item) { return item.is_string(); });
        if (!texts || value->front().get_ref<const std::string&>().empty()) {
            Report("argv", "must be a list of texts, the program first");
            return;
        }
        for (const Json& item : *value) {
            argv.push_back(item.get<std::string>());
        }
    }

    // Leaves the default in place when the member is absent. Any JSON number in (0, 600] is
    // accepted, e.g. 0.5 or 600, but not 0 or 601.
    void Timeout(double& seconds) {
        const Json* value = Member("timeout_seconds");
        if (value == nullptr) {
            return;
        }
        if (!value->is_number() || value->get<double>() <= 0 ||
            value->get<double>() > kLongestCommandSeconds) {
            Report("timeout_seconds", "must be a number of seconds above 0, at most 600");
            return;
        }
        seconds = value->get<double>();
    }

    void Events(NotifyEventSet& events) {
        const Json* value = Member("events");
        if (value == nullptr) {
            return;
        }
        if (!value->is_array()) {
            Report("events", "must be a list of event names");
            return;
        }
        // Once "events" is given, the set is rebuilt from the list starting from the Test bit
        // alone. So a target always takes test notifications, and an empty list means test only. A
        // repeated name just sets its bit again. An unknown or non-string item ends the reading
        // with a single error.
        events = NotifyEventBit(NotifyEventKind::Test);
        for (const Json& item : *value) {
            const auto found = item.is_string()
                                   ? std::ranges::find(kEventNames, item.get<std::string>())
                                   : kEventNames.end();
            if (found == kEventNames.end()) {
                Report("events", "unknown event " + item.dump() +
                                     "; known: alarm_raised, "
                                     "alarm_cleared, guard_acted, guard_failed, chip_missing, "
                                     "readings_stale, log_failing, test");
                return;
            }
            events |= NotifyEventBit(static_cast<NotifyEventKind>(found - kEventNames.begin()));
        }
    }

    const Json& m_object;
    JsonPath m_path;
    const JsonKeyPositions& m_positions;
    std::vector<SettingsError>& m_errors;
};

} // namespace

std::string_view NotifyEventName(NotifyEventKind kind) {
    // Indexes the table directly, so `kind` must be one of the declared enumerators.
    return kEventNames[static_cast<std::size_t>(kind)];
}

std::string_view NotifyTargetTypeName(NotifyTargetType type) {
    return kTypeNames[static_cast<std::size_t>(type)];
}

// `settings` is reset first, so on return it holds only the targets read without error, even when
// errors are returned. A missing section gives neither errors nor targets.
std::vector<SettingsError> ReadNotifySection(const Json& document,
                                             const JsonKeyPositions& positions,
                                             NotifySettings& settings) {
    settings = NotifySettings{};
    std::vector<SettingsError> errors;
    const std::string section(kNotifySectionName);
    const auto found = document.find(section);
    if (found == document.end()) {
        return errors;
    }
    const auto targets = found->is_object() ? found->find("targets") : found->end();
    // A section that is not an object, or whose "targets" is not an array, gives one WrongType
    // error and no targets. A section without "targets" is accepted as empty.
    if (!found->is_object() || (targets != found->end() && !targets->is_array())) {
        errors.push_back({SettingsErrorKind::WrongType,
                          {},
                          section + ".targets",
                          positions.Nearest({section, "targets"}),
                          "must be an object holding a list \"targets\""});
        return errors;
    }
    if (targets == found->end()) {
        return errors;
    }
    // Holds the names of accepted targets only. A target rejected for other errors does not claim
    // its name, so a later target with that name is kept.
    std::set<std::string> names;
    for (std::size_t index = 0; index < targets->size(); ++index) {
        const JsonPath path{section, "targets", std::to_string(index)};
        const Json& item = (*targets)[index];
        if (!item.is_object()) {
            errors.push_back({SettingsErrorKind::WrongType,
                              {},
                              DottedKey(path),
                              positions.Nearest(path),
                              "must be an object"});
            continue;
        }
        std::optional<NotifyTarget> target = TargetReader(item, path, positions, errors).Read();
        if (!target) {
            continue;
        }
        // The first accepted target with a name wins. A later one is dropped and reported at its
        // "name" key.
        if (!names.insert(target->name).second) {
            JsonPath namePath = path;
            namePath.push_back("name");
            errors.push_back({SettingsErrorKind::ImpossibleValue,
                              {},
                              DottedKey(namePath),
                              positions.Nearest(namePath),
                              "the name \"" + target->name + "\" is given to two targets"});
            continue;
        }
        settings.targets.push_back(std::move(*target));
    }
    return errors;
}

// Members are written in a fixed order: name and type, then argv and timeout for a command or url
// otherwise, then token, ca_file and headers only when set.
Json NotifySectionJson(const NotifySettings& settings) {
    Json targets = Json::array();
    for (const NotifyTarget& target : settings.targets) {
        Json item = {{"name", target.name}, {"type", NotifyTargetTypeName(target.type)}};
        if (target.type == NotifyTargetType::Command) {
            item["argv"] = target.argv;
            item["timeout_seconds"] = target.timeoutSeconds;
        } else {
            item["url"] = target.url;
        }
        if (!target.token.empty()) {
            item["token"] = target.token;
        }
        if (!target.caFile.empty()) {
            item["ca_file"] = target.caFile;
        }
        if (!target.headers.empty()) {
            Json headers = Json::object();
            for (const auto& [name, value] : target.headers) {
                headers[name] = value;
            }
            item["headers"] = headers;
        }
        // kDefaultNotifyEvents lacks the Test bit, so a set read from an "events" list, which
        // always has it, is written out even when it names every other kind. "test" itself is
        // never written, since reading adds it back: {AlarmRaised, Test} becomes ["alarm_raised"]
        // and reads back the same.
        if (target.events != kDefaultNotifyEvents) {
            Json events = Json::array();
            for (int kind = 0; kind < kNotifyEventKindCount; ++kind) {
                const auto eventKind = static_cast<NotifyEventKind>(kind);
                if (eventKind != NotifyEventKind::Test &&
                    (target.events & NotifyEventBit(eventKind)) != 0) {
                    events.push_back(NotifyEventName(eventKind));
                }
            }
            item["events"] = events;
        }
        targets.push_back(item);
    }
    // The list is wrapped as the section's object, the shape ReadNotifySection expects under
    // "notify".
    return Json{{"targets", targets}};
}
