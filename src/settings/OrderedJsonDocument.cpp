/*
 * Builds an ordered JSON document from the parser's events. Each open object or array is a Level
 * on a stack that collects its members or elements. Closing a level turns what it collected into
 * one value, which goes to the enclosing level, or becomes the document when the stack is empty.
 * Object keys are tracked in a hash map, so a repeated key is found without a search through the
 * members.
 */
#include "settings/OrderedJsonDocument.h"

#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Takes the parser's events and builds the document from them.
class DocumentBuilder {
public:
    bool null() { return Put(nullptr); }
    bool boolean(bool value) { return Put(value); }
    bool number_integer(Json::number_integer_t value) { return Put(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return Put(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return Put(value); }
    bool string(Json::string_t& value) { return Put(std::move(value)); }
    bool binary(Json::binary_t& value) { return Put(Json::binary(std::move(value))); }

    bool start_object(std::size_t) {
        m_open.push_back({true, {}, {}, {}, {}});
        return true;
    }
    bool start_array(std::size_t) {
        m_open.push_back({false, {}, {}, {}, {}});
        return true;
    }
    bool key(Json::string_t& name) {
        m_open.back().key = std::move(name);
        return true;
    }
    bool end_object() {
        Level level = std::move(m_open.back());
        m_open.pop_back();
        // The member list already holds each key once, in first-seen order, so it is moved into
        // the object in one step.
        Json object = Json::object();
        object.get_ref<Json::object_t&>() =
            Json::object_t(std::make_move_iterator(level.members.begin()),
                           std::make_move_iterator(level.members.end()));
        return Put(std::move(object));
    }
    bool end_array() {
        Level level = std::move(m_open.back());
        m_open.pop_back();
        return Put(Json(std::move(level.elements)));
    }

    // On a syntax error the document becomes null and returning false stops the parse, so a partly
    // built document is never returned.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        m_document = nullptr;
        return false;
    }

    Json Document() && { return std::move(m_document); }

private:
    // An object or array being read: what it holds so far.
    struct Level {
        bool object;
        std::vector<std::pair<std::string, Json>> members;
        std::unordered_map<std::string, std::size_t> memberIndex; // a key's place in `members`
        std::string key;                                          // of the value read next
        Json::array_t elements;
    };

    bool Put(Json value) {
        if (m_open.empty()) {
            m_document = std::move(value);
            return true;
        }
        Level& level = m_open.back();
        if (!level.object) {
            level.elements.push_back(std::move(value));
            return true;
        }
        // The first occurrence of a key fixes its place, and a later one overwrites the value
        // there. For example, {"a":1,"b":2,"a":3} gives a:3 followed by b:2.
        const auto [place, added] = level.memberIndex.try_emplace(level.key, level.members.size());
        if (added) {
            level.members.emplace_back(std::move(level.key), std::move(value));
        } else {
            level.members[place->second].second = std::move(value);
        }
        return true;
    }

    std::vector<Level> m_open;
    Json m_document;
};

} // namespace

Json ParseOrderedJson(std::string_view text) {
    DocumentBuilder builder;
    Json::sax_parse(text, &builder);
    return std::move(builder).Document();
}
