// The logon task's definition, read as the Task Scheduler reads its XML: element paths and their
// text, with the markup's entities resolved.
#include "platform/LogonTaskDefinition.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The namespace the root element must declare in its xmlns attribute.
constexpr const char* kTaskNamespace = "http://schemas.microsoft.com/windows/2004/02/mit/task";

// Replaces the five predefined XML entities with their characters, scanning left to right. A
// double-escaped "&amp;lt;" therefore comes back as "&lt;", not "<". A bare &, < or > throws, so
// text the generator left unescaped fails the test instead of being compared.
std::string Resolved(const std::string& text) {
    const std::pair<const char*, char> entities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool matched = false;
        for (const auto& [entity, c] : entities) {
            // compare clips at the end of the text, so a partial entity there simply does not
            // match.
            if (text.compare(i, std::string(entity).size(), entity) == 0) {
                out += c;
                i += std::string(entity).size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            if (text[i] == '&' || text[i] == '<' || text[i] == '>') {
                throw std::runtime_error("bare markup character in text: " + text);
            }
            out += text[i++];
        }
    }
    return out;
}

// "Task/Triggers/LogonTrigger/Delay" -> its texts; the root's attributes under "Task@name".
// Throws when the tags do not nest.
std::map<std::string, std::vector<std::string>> ElementTexts(const std::string& xml) {
    std::map<std::string, std::vector<std::string>> texts;
    std::vector<std::string> open;
    std::string path;
    std::size_t i = 0;
    while (i < xml.size()) {
        const std::size_t tag = xml.find('<', i);
        // With no further tag, find gives npos, and substr takes the rest of the input as trailing
        // text.
        const std::string text = xml.substr(i, tag - i);
        if (!text.empty()) {
            // Text before the root, such as a leading line break, throws.
            if (open.empty()) {
                throw std::runtime_error("text outside the root");
            }
            texts[path].push_back(Resolved(text));
        }
        if (tag == std::string::npos) {
            break;
        }
        const std::size_t end = xml.find('>', tag);
        const std::string inside = xml.substr(tag + 1, end - tag - 1);
        if (inside.starts_with('/')) {
            // A closing tag must name the innermost open element.
            if (open.empty() || open.back() != inside.substr(1)) {
                throw std::runtime_error("unbalanced </" + inside + ">");
            }
            open.pop_back();
            // Cuts the last element off the path: closing Triggers turns "Task/Triggers" into
            // "Task", and closing the root empties it.
            path.resize(open.empty() ? 0 : path.rfind('/'));
        } else {
            // The element's name ends at the first space, and attributes follow.
            const std::string name = inside.substr(0, inside.find(' '));
            open.push_back(name);
            path += (path.empty() ? "" : "/") + name;
            // Each attribute starts at a space. After a value, the scan resumes past its closing
            // quote, so spaces inside a value are not taken as new attributes. `<Task
            // version="1.2">` stores "1.2" under "Task@version".
            for (std::size_t a = inside.find(' '); a != std::string::npos;
                 a = inside.find(' ', a + 1)) {
                const std::size_t equals = inside.find("=\"", a);
                const std::size_t close = inside.find('"', equals + 2);
                texts[path + "@" + inside.substr(a + 1, equals - a - 1)].push_back(
                    Resolved(inside.substr(equals + 2, close - equals - 2)));
                a = close;
            }
        }
        i = end + 1;
    }
    if (!open.empty()) {
        throw std::runtime_error("unclosed <" + open.back() + ">");
    }
    return texts;
}

// Gives the text only where the path occurred exactly once. A missing or repeated element then
// fails the comparison instead of matching its first occurrence.
std::optional<std::string> Only(const std::map<std::string, std::vector<std::string>>& texts,
                                const std::string& path) {
    const auto found = texts.find(path);
    if (found == texts.end() || found->second.size() != 1) {
        return std::nullopt;
    }
    return found->second.front();
}

// An element or attribute path and the single text expected there.
struct FieldCase {
    const char* path;
    const char* value;
};

TEST(LogonTaskDefinitionTest, TheTaskStartsTheTrayProgramAfterTheUsersLogonWithHisHighestRights) {
    const std::string user = "WORKSHOP\\li";
    const std::string program = "C:\\Program Files\\Sorvane\\sorvane.exe";
    const auto texts = ElementTexts(LogonTaskXml({user, program}));
    // Values from the Task Scheduler schema 1.2: durations are xs:duration, PT0S is "no limit",
    // the battery settings default to true, and run levels are LeastPrivilege / HighestAvailable.
    const std::vector<FieldCase> cases = {
        {"Task@xmlns", kTaskNamespace},
        {"Task@version", "1.2"},
        {"Task/Triggers/LogonTrigger/UserId", "WORKSHOP\\li"},
        {"Task/Triggers/LogonTrigger/Delay", "PT30S"},
        {"Task/Triggers/LogonTrigger/Enabled", "true"},
        {"Task/Principals/Principal/UserId", "WORKSHOP\\li"},
        {"Task/Principals/Principal/LogonType", "InteractiveToken"},
        {"Task/Principals/Principal/RunLevel", "HighestAvailable"},
        {"Task/Settings/ExecutionTimeLimit", "PT0S"},
        {"Task/Settings/DisallowStartIfOnBatteries", "false"},
        {"Task/Settings/StopIfGoingOnBatteries", "false"},
        {"Task/Settings/Enabled", "true"},
        {"Task/Actions/Exec/Command", "\"C:\\Program Files\\Sorvane\\sorvane.exe\""},
        {"Task/Actions/Exec/Arguments", "--tray"},
    };
    // A missing or repeated field shows up as nullopt, labelled with its path.
    for (const FieldCase& c : cases) {
        EXPECT_EQ(Only(texts, c.path), std::optional<std::string>(c.value)) << c.path;
    }
    // The principal the actions run as is the one defined.
    EXPECT_EQ(Only(texts, "Task/Actions@Context"), Only(texts, "Task/Principals/Principal@id"));
    EXPECT_FALSE(texts.contains("Task/Triggers/BootTrigger"));
}

// A user name and a path holding &, < and >. The resolved texts equal the originals only if the
// generator escaped each character exactly once; a bare one would throw in Resolved or break the
// tag nesting.
TEST(LogonTaskDefinitionTest, MarkupCharactersInThePathAndTheUserNameStayText) {
    const std::string user = "R&D<lab>\\li";
    const std::string program = "D:\\R&D <tools>\\sorvane.exe";
    const auto texts = ElementTexts(LogonTaskXml({user, program}));
    EXPECT_EQ(Only(texts, "Task/Triggers/LogonTrigger/UserId"), user);
    EXPECT_EQ(Only(texts, "Task/Principals/Principal/UserId"), user);
    EXPECT_EQ(Only(texts, "Task/Actions/Exec/Command"), "\"" + program + "\"");
}

} // namespace
