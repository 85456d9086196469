#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

// The document of a JSON text with every object's members in the text's order, made in time
// that grows with the text (the library's own parser searches an object's members for each key
// it adds to one). A key given twice in one object keeps its first place and takes its last
// value, as with the library's parser. Text that is not JSON gives null.
nlohmann::ordered_json ParseOrderedJson(std::string_view text);
