/*
 * Builds the /data.json sensor tree from a published snapshot. SensorTreeJson makes the root,
 * computer and board nodes, then one group node for each entry of kGroups; GroupNode walks the
 * sensor table and adds a SensorNode for each sensor of its type that has a value now. One NodeIds
 * counter is passed by reference through every node-making call, so ids follow the order of the
 * calls. Parents are made before their children, so the root gets 0, the computer 1, the board 2
 * and the first group 3.
 */
#include "export/SensorTree.h"

#include <array>

#include <nlohmann/json.hpp>

#include "export/ExportedValue.h"
#include "export/NumberText.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kBoardText = "Mainboard";

struct Group {
    SensorType type;
    std::string_view text;     // the group node's text
    std::string_view typeName; // each sensor node's "Type"
    int decimals;              // of the display texts
};

// This order is the order of the groups under the board, and each group's decimals apply to all of
// its sensors: 2 for voltages gives texts like "1.46 V".
constexpr std::array<Group, 3> kGroups{{
    {SensorType::Temperature, "Temperatures", "Temperature", 1},
    {SensorType::Voltage, "Voltages", "Voltage", 2},
    {SensorType::Fan, "Fans", "Fan", 0},
}};

// Hands out node ids in the order nodes are made, which is depth-first.
class NodeIds {
public:
    int Next() { return m_next++; }

private:
    int m_next = 0;
};

Json Node(NodeIds& ids, std::string_view text, std::string_view min = "",
          std::string_view value = "", std::string_view max = "") {
    return Json{{"id", ids.Next()},         {"Text", text}, {"Min", min},
                {"Value", value},           {"Max", max},   {"ImageURL", ""},
                {"Children", Json::array()}};
}

// "47.0 °C": fixed decimals, then the unit.
std::string Display(double value, int decimals, std::string_view unit) {
    return FixedNumberText(value, decimals) + " " + std::string(unit);
}

Json SensorNode(NodeIds& ids, const SensorInfo& info, const Group& group,
                const SensorStatistics& stats, double current) {
    const double value = ExportedValue(info.sensor, current);
    // A sensor with no statistics yet takes its current value as min and max, so all three of its
    // texts show the same number.
    const double min = ExportedValue(info.sensor, stats.min.value_or(current));
    const double max = ExportedValue(info.sensor, stats.max.value_or(current));
    Json node =
        Node(ids, info.name, Display(min, group.decimals, info.unit),
             Display(value, group.decimals, info.unit), Display(max, group.decimals, info.unit));
    node["SensorId"] = info.id;
    node["Type"] = group.typeName;
    node["RawMin"] = min;
    node["RawValue"] = value;
    node["RawMax"] = max;
    return node;
}

Json GroupNode(NodeIds& ids, const Group& group, const PublishedState& snapshot) {
    Json node = Node(ids, group.text);
    // Before the first read the three groups are still sent, empty, so the tree keeps its shape.
    if (!snapshot.latest) {
        return node;
    }
    for (const SensorInfo& info : g_sensors) {
        const std::optional<double> current = ValueOf(*snapshot.latest, info.sensor);
        // A sensor without a current value is left out, and every later node's id moves down by
        // one. Node ids can therefore differ from one snapshot to the next; SensorId does not.
        if (info.type == group.type && current) {
            node["Children"].push_back(SensorNode(
                ids, info, group, snapshot.statistics[SensorIndex(info.sensor)], *current));
        }
    }
    return node;
}

} // namespace

std::string SensorTreeJson(const PublishedState& snapshot, std::string_view computerName) {
    NodeIds ids;
    Json root = Node(ids, "Sensor", "Min", "Value", "Max");
    Json computer = Node(ids, computerName);
    Json board = Node(ids, kBoardText);
    for (const Group& group : kGroups) {
        board["Children"].push_back(GroupNode(ids, group, snapshot));
    }
    computer["Children"].push_back(std::move(board));
    root["Children"].push_back(std::move(computer));
    // A computer name that is not UTF-8 gets replacement characters rather than an exception.
    return root.dump(-1, ' ', false, Json::error_handler_t::replace);
}
