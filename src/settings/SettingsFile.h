#pragma once

#include "settings/Settings.h"
#include "settings/SettingsError.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct JsonKeyPositions;

// `%APPDATA%\Sorvane\settings.json` on Windows; `$XDG_CONFIG_HOME/sorvane/settings.json` or
// `~/.config/sorvane/settings.json` on Linux. UTF-8, as every path here.
std::string DefaultSettingsPath();

// The JSON settings file that the window program and the terminal tool share. Besides the shared
// sections (alarms, guard, log, export) it may hold sections of a front-end's own and keys this
// version does not know; both are kept through a save.
class SettingsFile {
public:
    explicit SettingsFile(std::string path);
    ~SettingsFile();
    SettingsFile(SettingsFile&&) noexcept;
    SettingsFile& operator=(SettingsFile&&) noexcept;

    const std::string& Path() const { return m_path; }
    // The settings as last loaded or saved.
    const Settings& Values() const { return m_settings; }

    // What a missing file means to Load: the defaults (at the start), or an error (at a reload,
    // where the settings in force must stay).
    enum class Missing { MeansDefaults, IsAnError };

    // Reads the file. A value of the wrong kind or one breaking a rule (see Validate) stays at its
    // default, the rest of the file applies; text that is not JSON gives all defaults. Every such
    // error is returned, naming the file, the key and its position: wrong kinds first, then broken
    // rules, each in the file's order of keys. A file that is not read at all (missing when that
    // is an error, not a regular file, unreadable, past kSettingsFileMaxBytes or nested past
    // kSettingsMaxNesting) gives one error naming the file and leaves everything here as it was.
    // The file is never written here.
    std::vector<SettingsError> Load(Missing missing = Missing::MeansDefaults);

    // Saves the user's `settings` into the file as it is now, in one step, creating the folder if
    // need be. Settings that break a rule are not written: their errors are returned. Of a file
    // that loads cleanly only the values that differ from Values() change, so edits made to it
    // meanwhile stay; a missing file gets every value. A file that does not load cleanly is first
    // kept beside it as "<name>.bad" (replacing an older one) and the settings are written whole
    // into what the last load kept of it; a file that cannot be read at all is not replaced. On
    // failure the error says why and the file is as it was. Values() are then the file's.
    std::vector<SettingsError> Save(const Settings& settings);

    // The last load's warnings: the keys it did not know (see UnknownSettingsKeys), kept in the
    // document and through a save.
    const std::vector<SettingsError>& Warnings() const { return m_warnings; }

    // A front-end's own section as last loaded or saved: an empty object when the file has none
    // or holds something else there. The shared sections are not had this way: they read empty.
    nlohmann::ordered_json Section(std::string_view name) const;

    // Replaces a front-end's own section in the file as it is now and nothing else, in one step.
    // Never over a file that does not load cleanly (its errors are returned), nor a shared section.
    std::vector<SettingsError> SaveSection(std::string_view name,
                                           const nlohmann::ordered_json& section);

private:
    // Takes the settings and the document from a file's text and where its keys are.
    std::vector<SettingsError> Interpret(const std::string& text,
                                         const JsonKeyPositions& positions);
    // Writes `content` in one step, keeping `badText` beside the file first when there is one.
    std::optional<SettingsError> Write(const std::string& content,
                                       const std::optional<std::string>& badText) const;

    std::string m_path;
    Settings m_settings;
    std::unique_ptr<nlohmann::ordered_json> m_document;
    bool m_found = false;                 // the last load read a file
    std::optional<std::string> m_badText; // what the last load found bad, until a save
    std::vector<SettingsError> m_warnings;
};
