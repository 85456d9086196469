/*
 * Checks SensorTreeJson, which turns a PublishedState and a computer name into JSON text nesting a
 * header root, the computer, one board, three groups and their sensor nodes. ExpectNodes walks the
 * whole tree for its key layout and depth-first ids, while Texts and Groups pull out names and the
 * group level. The tests parse the text back with nlohmann::json to check names, units, raw
 * numbers, nodes left out when a value is absent, and a name that is not valid UTF-8.
 */
#include "export/SensorTree.h"
#include "support/CommaDecimalLocale.h"
#include "support/SampleSnapshot.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// Split into two literals because "\xB0C" would read C as a further hex digit of the escape;
// together the pieces give the UTF-8 degree sign followed by C.
const std::string kDegrees = "\xC2\xB0"
                             "C";

// Checks that every node has the keys of the layout, each of its kind, and that ids number the
// nodes depth-first from 0.
void ExpectNodes(const Json& node, int& nextId) {
    for (const char* key : {"Text", "Min", "Value", "Max", "ImageURL"}) {
        ASSERT_TRUE(node.contains(key)) << key;
        EXPECT_TRUE(node[key].is_string()) << key;
    }
    ASSERT_TRUE(node.contains("id"));
    // A node takes its id before its children recurse, so ids count in preorder and nextId ends at
    // the node total.
    EXPECT_EQ(node["id"], nextId++);
    ASSERT_TRUE(node.contains("Children"));
    ASSERT_TRUE(node["Children"].is_array());
    for (const Json& child : node["Children"]) {
        ExpectNodes(child, nextId);
    }
}

std::vector<std::string> Texts(const Json& nodes) {
    std::vector<std::string> texts;
    for (const Json& node : nodes) {
        // Each Text value converts to std::string on push_back; nlohmann::json throws if the value
        // is not a string.
        texts.push_back(node["Text"]);
    }
    return texts;
}

// The group nodes under the board.
const Json& Groups(const Json& tree) {
    // The root's child 0 is the computer and its child 0 the board, whose children are the groups.
    return tree["Children"][0]["Children"][0]["Children"];
}

TEST(SensorTreeTest, RootComputerBoardAndGroupsNest) {
    const Json tree = Json::parse(SensorTreeJson(SampleSnapshot(), "lab-07"));

    int nextId = 0;
    ExpectNodes(tree, nextId);
    // Root, computer and board are one node each, plus three groups and eight sensors, for 14 ids.
    EXPECT_EQ(nextId, 1 + 1 + 1 + 3 + 8);

    EXPECT_EQ(tree["Text"], "Sensor");
    EXPECT_EQ(tree["Min"], "Min");
    EXPECT_EQ(tree["Value"], "Value");
    EXPECT_EQ(tree["Max"], "Max");
    ASSERT_EQ(tree["Children"].size(), 1u);
    const Json& computer = tree["Children"][0];
    EXPECT_EQ(computer["Text"], "lab-07");
    ASSERT_EQ(computer["Children"].size(), 1u);
    EXPECT_EQ(Texts(Groups(tree)), (std::vector<std::string>{"Temperatures", "Voltages", "Fans"}));
    EXPECT_EQ(Texts(Groups(tree)[0]["Children"]),
              (std::vector<std::string>{"CPU Temperature", "System Temperature"}));
    EXPECT_EQ(Texts(Groups(tree)[1]["Children"]),
              (std::vector<std::string>{"CPU Voltage", "Memory Voltage", "12V Voltage",
                                        "Chipset Voltage"}));
    EXPECT_EQ(Texts(Groups(tree)[2]["Children"]),
              (std::vector<std::string>{"CPU Fan", "System Fan"}));
}

TEST(SensorTreeTest, SensorNodesShowUnitsAndCarryRawNumbers) {
    struct NodeCase {
        int group;
        int index;
        std::string sensorId;
        std::string type;
        std::string min, value, max;
        double rawMin, rawValue, rawMax;
    };
    // Text shows temperatures with one decimal and a degree sign, voltages with two decimals and
    // fans as whole RPM, so 1.456 reads 1.46 V and 12.096 reads 12.10 V, while the Raw fields keep
    // the unrounded numbers.
    const NodeCase cases[] = {
        {0, 0, "/lpc/sorvane/temperature/0", "Temperature", "45.0 " + kDegrees, "47.0 " + kDegrees,
         "49.0 " + kDegrees, 45, 47, 49},
        {0, 1, "/lpc/sorvane/temperature/1", "Temperature", "35.0 " + kDegrees, "35.0 " + kDegrees,
         "35.0 " + kDegrees, 35, 35, 35},
        {1, 0, "/lpc/sorvane/voltage/0", "Voltage", "1.46 V", "1.46 V", "1.46 V", 1.456, 1.456,
         1.456},
        {1, 1, "/lpc/sorvane/voltage/1", "Voltage", "2.60 V", "2.60 V", "2.60 V", 2.6, 2.6, 2.6},
        {1, 2, "/lpc/sorvane/voltage/2", "Voltage", "12.10 V", "12.10 V", "12.10 V", 12.096, 12.096,
         12.096},
        {1, 3, "/lpc/sorvane/voltage/3", "Voltage", "1.24 V", "1.24 V", "1.24 V", 1.237, 1.237,
         1.237},
        {2, 0, "/lpc/sorvane/fan/0", "Fan", "3924 RPM", "3924 RPM", "3924 RPM", 3924, 3924, 3924},
        {2, 1, "/lpc/sorvane/fan/1", "Fan", "0 RPM", "0 RPM", "0 RPM", 0, 0, 0},
    };
    // A locale whose decimal mark is a comma is in force while the JSON is made, so the dotted
    // texts and numbers expected show that formatting does not follow the global locale.
    ScopedCommaDecimalLocale commaLocale;
    const Json tree = Json::parse(SensorTreeJson(SampleSnapshot(), "lab-07"));

    for (const NodeCase& c : cases) {
        SCOPED_TRACE(c.sensorId);
        const Json& node = Groups(tree)[c.group]["Children"][c.index];
        EXPECT_EQ(node["SensorId"], c.sensorId);
        EXPECT_EQ(node["Type"], c.type);
        EXPECT_EQ(node["Min"], c.min);
        EXPECT_EQ(node["Value"], c.value);
        EXPECT_EQ(node["Max"], c.max);
        // Exact: the raw numbers are written as the shortest text that reads back the same.
        EXPECT_EQ(node["RawMin"], c.rawMin);
        EXPECT_EQ(node["RawValue"], c.rawValue);
        EXPECT_EQ(node["RawMax"], c.rawMax);
    }
}

TEST(SensorTreeTest, SensorsWithoutAValueHaveNoNode) {
    struct AbsentCase {
        const char* what;
        bool read;
        bool chipsetKnown;
        FanReading::State systemFan;
        std::vector<std::string> voltages;
        std::vector<std::string> fans;
    };
    using State = FanReading::State;
    // An unknown chipset voltage drops voltage/3 and a system fan with no valid reading drops
    // fan/1. With no reading at all, all three groups stay present but empty.
    const AbsentCase cases[] = {
        {"chipset unknown",
         true,
         false,
         State::Running,
         {"/lpc/sorvane/voltage/0", "/lpc/sorvane/voltage/1", "/lpc/sorvane/voltage/2"},
         {"/lpc/sorvane/fan/0", "/lpc/sorvane/fan/1"}},
        {"system fan without a valid reading",
         true,
         true,
         State::NoReading,
         {"/lpc/sorvane/voltage/0", "/lpc/sorvane/voltage/1", "/lpc/sorvane/voltage/2",
          "/lpc/sorvane/voltage/3"},
         {"/lpc/sorvane/fan/0"}},
        {"nothing read yet", false, true, State::Running, {}, {}},
    };
    for (const AbsentCase& c : cases) {
        SCOPED_TRACE(c.what);
        PublishedState snapshot = SampleSnapshot();
        if (!c.chipsetKnown) {
            snapshot.latest->chipsetVolts.reset();
        }
        // Set before the reset below, since after the reset latest holds nothing to write into.
        snapshot.latest->systemFan = {c.systemFan, 1200};
        if (!c.read) {
            snapshot.latest.reset();
        }
        const Json tree = Json::parse(SensorTreeJson(snapshot, "lab-07"));
        int nextId = 0;
        // Nodes left out must not leave gaps: ids still count up from 0 without skipping.
        ExpectNodes(tree, nextId);
        const auto ids = [](const Json& group) {
            std::vector<std::string> found;
            for (const Json& node : group["Children"]) {
                found.push_back(node["SensorId"]);
            }
            return found;
        };
        ASSERT_EQ(Groups(tree).size(), 3u);
        EXPECT_EQ(ids(Groups(tree)[1]), c.voltages);
        EXPECT_EQ(ids(Groups(tree)[2]), c.fans);
    }
}

TEST(SensorTreeTest, AComputerNameThatIsNotUtf8StillGivesJson) {
    const std::string text = SensorTreeJson(SampleSnapshot(), "pc\xFF");
    const Json tree = Json::parse(text);
    // The byte 0xFF becomes EF BF BD, the UTF-8 form of the replacement character U+FFFD, so the
    // text still parses as JSON.
    EXPECT_EQ(tree["Children"][0]["Text"], "pc\xEF\xBF\xBD");
}

} // namespace
