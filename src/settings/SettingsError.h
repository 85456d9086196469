#pragma once

#include "settings/TextPosition.h"

#include <optional>
#include <string>

enum class SettingsErrorKind {
    Missing,         // no file where one must be (at a reload)
    Unreadable,      // something is there but cannot be read, or is not a regular file
    TooLarge,        // the file holds more bytes than kSettingsFileMaxBytes
    TooDeep,         // the file nests deeper than kSettingsMaxNesting
    NotJson,         // the file's text does not parse
    WrongType,       // a known key holds a value of the wrong kind
    ImpossibleValue, // a value of the right kind breaks a rule
    OutOfRange,      // a number outside its key's range (see RangeOf)
    NotSaved,        // writing the file failed
    UnknownKey,      // a warning: a key this version does not know, kept as it is
};

// One thing wrong with the settings or their file. Texts are UTF-8.
struct SettingsError {
    SettingsErrorKind kind;
    std::string file;                     // UTF-8; empty when the settings did not come from a file
    std::string key;                      // dotted, e.g. "alarms.cpu_temp.clear"; empty: the file
    std::optional<TextPosition> position; // in the file's text, where known
    std::string reason;

    // "<file>:<line>:<column>: <key>: <reason>", leaving out what is not known.
    std::string Message() const;
};
