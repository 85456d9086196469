#pragma once

#include "settings/SettingsLimits.h"
#include "settings/TextPosition.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The names leading from the top of a JSON document to one value: object keys, and array
// indices written as decimal numbers.
using JsonPath = std::vector<std::string>;

// Why a text is not JSON, and the position of the character where reading stopped.
struct JsonSyntaxError {
    TextPosition position;
    std::string reason;
};

// Where each object member of a JSON text begins: the opening quote of its key. A key given
// twice in one object is found where the parser takes it from: its last occurrence.
struct JsonKeyPositions {
    std::map<JsonPath, TextPosition> keys;
    std::optional<JsonSyntaxError> syntaxError; // set when the text is not JSON
    // Set when objects and arrays nest deeper than allowed: the bracket that goes past. The text
    // is read no further.
    std::optional<TextPosition> tooDeep;

    // The member at `path`, or the nearest enclosing member that the text has.
    std::optional<TextPosition> Nearest(JsonPath path) const;
};

// One pass over the text, with at most `maxNesting` objects and arrays inside one another.
JsonKeyPositions LocateJsonKeys(std::string_view text,
                                std::size_t maxNesting = kSettingsMaxNesting);
