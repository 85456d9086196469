#include "settings/JsonKeyPositions.h"

#include <nlohmann/json.hpp>

#include <sstream>

namespace {

using Json = nlohmann::ordered_json;

// The library's message without its identifier and the position it puts in front: the position
// is reported on its own.
std::string ReasonOf(const nlohmann::detail::exception& error) {
    std::string_view text = error.what();
    if (const auto end = text.find("] "); end != std::string_view::npos) {
        text.remove_prefix(end + 2);
    }
    if (const auto column = text.find("column "); column != std::string_view::npos) {
        if (const auto colon = text.find(": ", column); colon != std::string_view::npos) {
            text.remove_prefix(colon + 2);
        }
    }
    return std::string(text);
}

// The opening quote of the string whose closing quote is at `closingQuote`: the nearest quote
// before it that no backslash escapes.
std::size_t OpeningQuote(std::string_view text, std::size_t closingQuote) {
    std::size_t quote = closingQuote;
    while (quote > 0) {
        quote = text.rfind('"', quote - 1);
        const std::size_t backslashes = quote - (text.find_last_not_of('\\', quote - 1) + 1);
        if (backslashes % 2 == 0) {
            break;
        }
    }
    return quote;
}

// Follows the parser's events, reading how far into the text it has got from the stream buffer
// it reads from. The parser reports a key right after its closing quote, before reading on.
class KeyLocator {
public:
    KeyLocator(std::string_view text, std::streambuf& input) : m_text(text), m_input(input) {}

    bool null() { return Value(); }
    bool boolean(bool) { return Value(); }
    bool number_integer(Json::number_integer_t) { return Value(); }
    bool number_unsigned(Json::number_unsigned_t) { return Value(); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return Value(); }
    bool string(Json::string_t&) { return Value(); }
    bool binary(Json::binary_t&) { return Value(); }
    bool start_object(std::size_t) { return Open(false); }
    bool start_array(std::size_t) { return Open(true); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(Json::string_t& name) {
        m_path.back() = name;
        const std::size_t closingQuote = Consumed() - 1;
        m_result.keys[m_path] = PositionAt(m_text, OpeningQuote(m_text, closingQuote));
        return true;
    }

    bool parse_error(std::size_t charactersRead, const std::string&,
                     const nlohmann::detail::exception& error) {
        const std::size_t lastRead = charactersRead > 0 ? charactersRead - 1 : 0;
        m_result.syntaxError = JsonSyntaxError{PositionAt(m_text, lastRead), ReasonOf(error)};
        return false;
    }

    JsonKeyPositions Result() && { return std::move(m_result); }

private:
    struct Level {
        bool array;
        std::size_t nextIndex;
    };

    std::size_t Consumed() const {
        return static_cast<std::size_t>(m_input.pubseekoff(0, std::ios::cur, std::ios::in));
    }

    // An array element's path ends in its index.
    bool Value() {
        if (!m_levels.empty() && m_levels.back().array) {
            m_path.back() = std::to_string(m_levels.back().nextIndex++);
        }
        return true;
    }

    bool Open(bool array) {
        Value();
        m_levels.push_back({array, 0});
        m_path.emplace_back();
        return true;
    }

    bool Close() {
        m_levels.pop_back();
        m_path.pop_back();
        return true;
    }

    std::string_view m_text;
    std::streambuf& m_input;
    std::vector<Level> m_levels;
    JsonPath m_path;
    JsonKeyPositions m_result;
};

} // namespace

std::optional<TextPosition> JsonKeyPositions::Nearest(JsonPath path) const {
    for (; !path.empty(); path.pop_back()) {
        if (const auto found = keys.find(path); found != keys.end()) {
            return found->second;
        }
    }
    return std::nullopt;
}

JsonKeyPositions LocateJsonKeys(std::string_view text) {
    std::istringstream input{std::string(text)};
    KeyLocator locator(text, *input.rdbuf());
    Json::sax_parse(input, &locator);
    return std::move(locator).Result();
}
