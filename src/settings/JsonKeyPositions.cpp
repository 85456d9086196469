#include "settings/JsonKeyPositions.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <iterator>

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

// Hands the text to the parser one character at a time and counts what it has taken.
class CountingReader {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingReader(const char* at, std::size_t& consumed) : m_at(at), m_consumed(&consumed) {}

    reference operator*() const { return *m_at; }
    CountingReader& operator++() {
        ++m_at;
        ++*m_consumed;
        return *this;
    }
    CountingReader operator++(int) {
        CountingReader before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingReader& other) const { return m_at == other.m_at; }

private:
    const char* m_at;
    std::size_t* m_consumed;
};

// Follows the parser's events, knowing how far into the text it has read. The parser reports a
// key right after its closing quote, before reading on.
class KeyLocator {
public:
    KeyLocator(std::string_view text, const std::size_t& consumed, std::size_t maxNesting)
        : m_text(text), m_positions(text), m_consumed(consumed), m_maxNesting(maxNesting) {}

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
        const std::size_t closingQuote = m_consumed - 1;
        m_result.keys[m_path] = m_positions.At(OpeningQuote(m_text, closingQuote));
        return true;
    }

    bool parse_error(std::size_t charactersRead, const std::string&,
                     const nlohmann::detail::exception& error) {
        const std::size_t lastRead = charactersRead > 0 ? charactersRead - 1 : 0;
        m_result.syntaxError = JsonSyntaxError{m_positions.At(lastRead), ReasonOf(error)};
        return false;
    }

    JsonKeyPositions Result() && { return std::move(m_result); }

private:
    struct Level {
        bool array;
        std::size_t nextIndex;
    };

    // An array element's path ends in its index.
    bool Value() {
        if (!m_levels.empty() && m_levels.back().array) {
            m_path.back() = std::to_string(m_levels.back().nextIndex++);
        }
        return true;
    }

    // The parser has just taken the opening bracket.
    bool Open(bool array) {
        if (m_levels.size() == m_maxNesting) {
            m_result.tooDeep = m_positions.At(m_consumed - 1);
            return false;
        }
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
    TextPositions m_positions; // asked in the text's order: one pass for every key
    const std::size_t& m_consumed;
    std::size_t m_maxNesting;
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

JsonKeyPositions LocateJsonKeys(std::string_view text, std::size_t maxNesting) {
    std::size_t consumed = 0;
    KeyLocator locator(text, consumed, maxNesting);
    Json::sax_parse(CountingReader(text.data(), consumed),
                    CountingReader(text.data() + text.size(), consumed), &locator);
    return std::move(locator).Result();
}
