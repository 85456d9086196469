/*
 * Loads and saves the shared JSON settings file. Load reads the file within size and nesting
 * limits and locates its keys; Interpret then fills Settings through the field list, the voltage
 * profiles and the notify section, gathering errors placed at the nearest key. The parsed document
 * is kept, so that unknown keys and front-end sections outlive a save. Save and SaveSection reload
 * the file as it is now and write through Write, which replaces it in one step. Load resets the
 * settings, document, m_found and m_badText that Save then reads, and each successful save updates
 * them.
 */
#include "settings/SettingsFile.h"

#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/ProgramConfigFolder.h"
#include "platform/RegularFileRead.h"
#include "platform/Utf8Path.h"
#include "settings/JsonKeyPositions.h"
#include "settings/NotifySection.h"
#include "settings/OrderedJsonDocument.h"
#include "settings/SettingsFields.h"
#include "settings/SettingsLimits.h"
#include "settings/SettingsValidation.h"
#include "settings/UnknownSettingsKeys.h"
#include "settings/VoltageProfileSettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFileName = "settings.json";
// Appended to the file's path to name the copy of text that did not load cleanly.
constexpr const char* kBadCopySuffix = ".bad";
constexpr int kIndent = 2;
// Skipped to find where a non-object document begins, so that its error points at that character.
constexpr const char* kJsonWhitespace = " \t\r\n";
// Doubles hold every integer up to 2^53 exactly.
constexpr double kLargestExactInteger = 9007199254740992.0;

// Any JSON number (integer, unsigned or floating) serves a double, but nothing converts between
// kinds: "70" for a number or 1 for a bool is a wrong type.
template <typename T> bool IsOfKind(const Json& value) {
    if constexpr (std::is_same_v<T, double>) {
        return value.is_number();
    } else if constexpr (std::is_same_v<T, bool>) {
        return value.is_boolean();
    } else {
        return value.is_string();
    }
}

// Whether `value` is of the member's kind; if so it is taken.
bool Take(const SettingsValueRef& member, const Json& value) {
    // T is the pointee of whichever alternative the variant holds, so one body serves all three
    // kinds; on a mismatch the member is left as it was.
    return std::visit(
        [&value]<typename T>(T* target) {
            if (!IsOfKind<T>(value)) {
                return false;
            }
            *target = value.get<T>();
            return true;
        },
        member);
}

std::string ExpectedKind(const SettingsValueRef& member) {
    return std::holds_alternative<double*>(member) ? "must be a number"
           : std::holds_alternative<bool*>(member) ? "must be true or false"
                                                   : "must be a string";
}

// Whole numbers go out without a fraction, so that 70 stays 70 rather than 70.0.
Json NumberJson(double value) {
    // The trunc test keeps fractions as doubles, and the bound keeps the cast within int64: 70.0
    // goes out as 70, 0.1 as 0.1, and 1e300 stays a double.
    if (std::trunc(value) == value && std::fabs(value) <= kLargestExactInteger) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

Json ValueJson(const SettingsValueRef& member) {
    return std::visit(
        [](auto* source) -> Json {
            if constexpr (std::is_same_v<decltype(source), double*>) {
                return NumberJson(*source);
            } else {
                return *source;
            }
        },
        member);
}

// Both Settings are taken by value because `locate` needs a non-const Settings; std::get expects
// both calls of the one `locate` to yield the same alternative.
bool SameValue(const SettingsField& field, Settings first, Settings second) {
    return std::visit(
        [&second, &field](auto* value) {
            return *value == *std::get<decltype(value)>(field.locate(second));
        },
        field.locate(first));
}

// Puts the known values into `document`, replacing whatever stands in their way: every value, or
// with `before` only those that differ from it.
void WriteValues(Json& document, Settings settings, const Settings* before = nullptr) {
    for (const SettingsField& field : SettingsFields()) {
        // With `before`, an unchanged value is not written, so whatever the document holds there
        // stays, an edit made meanwhile included.
        if (before != nullptr && SameValue(field, *before, settings)) {
            continue;
        }
        // A field that is not always written is skipped while it equals the default.
        if (!field.alwaysWritten && SameValue(field, Settings{}, settings)) {
            continue;
        }
        // Walks the key path, making objects as it goes; with "log": 5 in the way, "log" becomes
        // an object and the 5 is lost.
        Json* node = &document;
        for (const std::string& name : KeyPath(field.key)) {
            if (!node->is_object()) {
                *node = Json::object();
            }
            node = &(*node)[name];
        }
        *node = ValueJson(field.locate(settings));
    }
}

// The notify section of `document`, written when the targets differ from `before`.
void WriteNotify(Json& document, const NotifySettings& notify, const NotifySettings& before) {
    // Compared as a whole: any change replaces the document's entire object under that name with
    // one built from `notify`.
    if (notify != before) {
        document[std::string(kNotifySectionName)] = NotifySectionJson(notify);
    }
}

// `base` with every value in which `after` differs from `before` taken from `after`.
Settings WithChanges(Settings base, const Settings& before, Settings after) {
    // Carries the user's edits onto the file's current values: before 70, after 75, base 72 gives
    // 75, while before and after both 70 with base 72 gives 72.
    for (const SettingsField& field : SettingsFields()) {
        if (!SameValue(field, before, after)) {
            std::visit(
                [&](auto* target) { *target = *std::get<decltype(target)>(field.locate(after)); },
                field.locate(base));
        }
    }
    return base;
}

// Why a file was not read at all.
SettingsError NotReadError(const std::string& file, const RegularFileRead& read) {
    // Load calls this only when the file was not read; every outcome besides the three named here
    // gets the error code's message.
    switch (read.outcome) {
    case FileReadOutcome::Missing:
        return {SettingsErrorKind::Missing, file, {}, std::nullopt, "the file is missing"};
    case FileReadOutcome::NotRegularFile:
        return {SettingsErrorKind::Unreadable,
                file,
                {},
                std::nullopt,
                "not a regular file (a folder, a device or a pipe): not read"};
    case FileReadOutcome::TooLarge:
        return {SettingsErrorKind::TooLarge,
                file,
                {},
                std::nullopt,
                "larger than " + std::to_string(kSettingsFileMaxBytes) +
                    " bytes, the most a settings file may hold: not read"};
    default:
        return {SettingsErrorKind::Unreadable,
                file,
                {},
                std::nullopt,
                "the file cannot be read: " + read.error.message()};
    }
}

SettingsError TooDeepError(const std::string& file, TextPosition position) {
    return {SettingsErrorKind::TooDeep,
            file,
            {},
            position,
            "objects and arrays nested deeper than " + std::to_string(kSettingsMaxNesting) +
                " levels, the most a settings file may hold: not read"};
}

// A top-level name is shared when any field's key begins with it; every call scans and splits the
// whole field list.
bool IsSharedSection(std::string_view name) {
    return std::ranges::any_of(SettingsFields(), [name](const SettingsField& field) {
        return KeyPath(field.key).front() == name;
    });
}

// Reads the known values out of a parsed file into settings that start at the defaults.
class ValueReader {
public:
    // Holds references to the caller's file name and key positions, so it must not outlive them;
    // Interpret makes and uses it within one call.
    ValueReader(const std::string& file, const JsonKeyPositions& positions)
        : m_file(file), m_positions(positions) {}

    // Only keys the file holds are taken, so the rest keep what `settings` held. A wrong kind is
    // reported and the loop goes on, so one bad value does not stop the others.
    void Read(const Json& document, Settings& settings) {
        for (const SettingsField& field : SettingsFields()) {
            const JsonPath path = KeyPath(field.key);
            if (const Json* value = Find(document, path)) {
                const SettingsValueRef member = field.locate(settings);
                if (!Take(member, *value)) {
                    Report(path, ExpectedKind(member));
                }
            }
        }
    }

    // Rvalue-qualified, since it moves the errors out: call it once, as
    // std::move(reader).Errors().
    std::vector<SettingsError> Errors() && { return std::move(m_errors); }

private:
    // The value at `path`, or nothing when the file lacks it or has a non-object on the way.
    const Json* Find(const Json& document, const JsonPath& path) {
        const Json* node = &document;
        for (std::size_t depth = 0; depth < path.size(); ++depth) {
            // Reported at the prefix holding the non-object: for "alarms.v12.low" with "v12": 12,
            // the key is "alarms.v12".
            if (!node->is_object()) {
                Report(JsonPath(path.begin(), path.begin() + depth), "must be an object");
                return nullptr;
            }
            const auto member = node->find(path[depth]);
            if (member == node->end()) {
                return nullptr;
            }
            node = &*member;
        }
        return node;
    }

    // One report per key: without this check, "v12": 12 would be reported by both alarms.v12.low
    // and alarms.v12.high. Every report here is a WrongType.
    void Report(const JsonPath& path, std::string reason) {
        std::string key = DottedKey(path);
        const bool reported = std::ranges::any_of(
            m_errors, [&key](const SettingsError& error) { return error.key == key; });
        if (!reported) {
            m_errors.push_back(SettingsError{SettingsErrorKind::WrongType, m_file, std::move(key),
                                             m_positions.Nearest(path), std::move(reason)});
        }
    }

    const std::string& m_file;
    const JsonKeyPositions& m_positions;
    std::vector<SettingsError> m_errors;
};

} // namespace

std::string DefaultSettingsPath() {
    return JoinPath(ProgramConfigFolder(), kFileName);
}

// The document starts as an empty object, so Section can be called before any Load.
SettingsFile::SettingsFile(std::string path)
    : m_path(std::move(path)), m_document(std::make_unique<Json>(Json::object())) {}

SettingsFile::~SettingsFile() = default;
SettingsFile::SettingsFile(SettingsFile&&) noexcept = default;
SettingsFile& SettingsFile::operator=(SettingsFile&&) noexcept = default;

// Reading and the nesting check both come before any state changes, so a file not read at all
// leaves the previous settings, document and warnings in force.
std::vector<SettingsError> SettingsFile::Load(Missing missing) {
    RegularFileRead read = ReadRegularFile(m_path, kSettingsFileMaxBytes);
    const bool defaults =
        read.outcome == FileReadOutcome::Missing && missing == Missing::MeansDefaults;
    if (read.outcome != FileReadOutcome::Read && !defaults) {
        return {NotReadError(m_path, read)};
    }
    const JsonKeyPositions positions = LocateJsonKeys(read.text);
    if (positions.tooDeep) {
        return {TooDeepError(m_path, *positions.tooDeep)};
    }
    // Reset before interpreting, so values the file lacks or gets wrong sit at their defaults and
    // nothing from an earlier load remains.
    m_settings = Settings{};
    *m_document = Json::object();
    // Tells Save whether there is a file to merge into; a missing file taken as defaults leaves it
    // false.
    m_found = !defaults;
    m_badText.reset();
    m_warnings.clear();
    if (defaults) {
        return {};
    }
    std::vector<SettingsError> errors = Interpret(read.text, positions);
    // Text with any error is kept so that Save can copy it beside the file before overwriting it.
    if (!errors.empty()) {
        m_badText = std::move(read.text);
    }
    return errors;
}

std::vector<SettingsError> SettingsFile::Interpret(const std::string& text,
                                                   const JsonKeyPositions& positions) {
    // A syntax error ends here, with every value at its default and the document left as the empty
    // object Load set.
    if (const auto& syntaxError = positions.syntaxError) {
        return {SettingsError{
            SettingsErrorKind::NotJson, m_path, {}, syntaxError->position, syntaxError->reason}};
    }
    Json document = ParseOrderedJson(text);
    if (!document.is_object()) {
        return {SettingsError{SettingsErrorKind::WrongType,
                              m_path,
                              {},
                              PositionAt(text, text.find_first_not_of(kJsonWhitespace)),
                              "the file must hold a JSON object"}};
    }
    // Unknown keys are warnings only; they stay in the document kept below.
    m_warnings = UnknownSettingsKeys(m_path, positions);
    ValueReader reader(m_path, positions);
    reader.Read(document, m_settings);
    std::vector<SettingsError> errors = std::move(reader).Errors();
    // Errors come in this order: wrong kinds, then profile errors, then broken rules. The later
    // two are given this file and the position nearest their key.
    for (SettingsError& error : ReadVoltageProfileSettings(document, m_settings)) {
        error.file = m_path;
        error.position = positions.Nearest(KeyPath(error.key));
        errors.push_back(std::move(error));
    }
    for (SettingsError& error : Validate(m_settings)) {
        error.file = m_path;
        error.position = positions.Nearest(KeyPath(error.key));
        errors.push_back(std::move(error));
    }
    // Values that break a rule return to their defaults only after their errors are recorded, so
    // the rest of the file still applies.
    m_settings = RestoreBrokenValues(m_settings);
    // Read after the restore, into m_settings.notify; these errors keep the positions the notify
    // reader gives them.
    for (SettingsError& error : ReadNotifySection(document, positions, m_settings.notify)) {
        error.file = m_path;
        errors.push_back(std::move(error));
    }
    *m_document = std::move(document);
    return errors;
}

std::vector<SettingsError> SettingsFile::Save(const Settings& settings) {
    if (std::vector<SettingsError> errors = Validate(settings); !errors.empty()) {
        return errors;
    }
    if (std::vector<SettingsError> errors = ValidateVoltageProfiles(settings); !errors.empty()) {
        return errors;
    }
    // A fresh load of the file as it is now, apart from this object's state, so changes made by
    // the other program since the last load are seen.
    SettingsFile current(m_path);
    std::vector<SettingsError> loadErrors = current.Load();
    const bool clean = loadErrors.empty();
    // Errors with no file found mean it was not read at all or nests too deep: nothing is written,
    // and the first error's reason is reused.
    if (!clean && !current.m_found) {
        SettingsError& notRead = loadErrors.front();
        return {SettingsError{SettingsErrorKind::NotSaved,
                              m_path,
                              {},
                              notRead.position,
                              notRead.reason + "; the file is not replaced"}};
    }
    Settings saved = settings;
    // For a file that did not load cleanly, writing starts from this object's last loaded
    // document, not from the file now on disk.
    Json document = clean ? Json::object() : *m_document;
    if (clean && current.m_found) {
        // The user's changes against Values() go onto the file's current values; the mix was never
        // checked as a whole, so it is validated again before anything is written.
        saved = WithChanges(current.m_settings, m_settings, settings);
        if (settings.notify != m_settings.notify) {
            saved.notify = settings.notify;
        }
        TakeVoltageProfileChanges(saved, m_settings, settings);
        std::vector<SettingsError> errors = Validate(saved);
        for (SettingsError& error : ValidateVoltageProfiles(saved)) {
            errors.push_back(std::move(error));
        }
        if (!errors.empty()) {
            for (SettingsError& error : errors) {
                error.file = m_path;
            }
            return errors;
        }
        // Writing against current.m_settings touches only keys whose values really change in the
        // file, so its other text and unknown keys stay as they are.
        document = *current.m_document;
        WriteValues(document, saved, &current.m_settings);
        WriteNotify(document, saved.notify, current.m_settings.notify);
        WriteVoltageProfiles(document, saved, &current.m_settings);
    } else {
        // A missing or unclean file gets every value, written into an empty object or into the
        // last loaded document.
        WriteValues(document, saved);
        WriteNotify(document, saved.notify, {});
        WriteVoltageProfiles(document, saved, nullptr);
    }
    // The bad copy comes from the fresh load, so it holds the file's text as it is now.
    if (auto error = Write(document.dump(kIndent) + "\n", current.m_badText)) {
        return {std::move(*error)};
    }
    *m_document = std::move(document);
    m_settings = saved;
    m_found = true;
    m_badText.reset();
    return {};
}

std::vector<SettingsError> SettingsFile::SaveSection(std::string_view name, const Json& section) {
    // Unlike Save, any load error blocks the write and no bad copy is made; the section replaces
    // the whole value under that top-level name.
    if (IsSharedSection(name)) {
        return {SettingsError{SettingsErrorKind::NotSaved, m_path, std::string(name), std::nullopt,
                              "a shared section is saved with the settings"}};
    }
    SettingsFile current(m_path);
    if (std::vector<SettingsError> errors = current.Load(); !errors.empty()) {
        return errors;
    }
    Json& document = *current.m_document;
    document[std::string(name)] = section;
    if (auto error = Write(document.dump(kIndent) + "\n", std::nullopt)) {
        return {std::move(*error)};
    }
    (*m_document)[std::string(name)] = section;
    return {};
}

std::optional<SettingsError> SettingsFile::Write(const std::string& content,
                                                 const std::optional<std::string>& badText) const {
    // Folder first, then the bad copy, then the file, so a failure at any earlier step leaves the
    // file unchanged; both files are written with FileReaders::OwnerOnly.
    if (const std::string folder = ParentFolder(m_path); !folder.empty()) {
        if (const std::error_code error = CreateFolders(folder)) {
            return SettingsError{
                SettingsErrorKind::NotSaved, folder, {}, std::nullopt, error.message()};
        }
    }
    if (badText) {
        const std::string badCopy = m_path + kBadCopySuffix;
        if (const std::error_code error =
                WriteFileAtomically(badCopy, *badText, FileReaders::OwnerOnly)) {
            return SettingsError{
                SettingsErrorKind::NotSaved, badCopy, {}, std::nullopt, error.message()};
        }
    }
    if (const std::error_code error =
            WriteFileAtomically(m_path, content, FileReaders::OwnerOnly)) {
        return SettingsError{
            SettingsErrorKind::NotSaved, m_path, {}, std::nullopt, error.message()};
    }
    return std::nullopt;
}

Json SettingsFile::Section(std::string_view name) const {
    const auto found = m_document->find(std::string(name));
    // A shared name reads empty even when the document holds it, so shared values are had only
    // through Values().
    if (IsSharedSection(name) || found == m_document->end() || !found->is_object()) {
        return Json::object();
    }
    return *found;
}
