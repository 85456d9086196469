/*
 * Keeps a window's normal rectangle as four integers in a section of the settings file and
 * restores it. KeptWindowRect accepts a rectangle only when all four keys are integers, the size
 * is positive and the rectangle touches a monitor. KeepWindowRect writes into a copy of the
 * section, so its other keys stay. PlaceWindow applies a rectangle without changing visibility.
 */
#include "ui/history/WindowPlacement.h"

#include <nlohmann/json.hpp>

namespace {

constexpr const char* kLeft = "left";
constexpr const char* kTop = "top";
constexpr const char* kWidth = "width";
constexpr const char* kHeight = "height";

std::optional<int> IntegerAt(const nlohmann::ordered_json& section, const char* key) {
    const auto found = section.find(key);
    if (found == section.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    return found->get<int>();
}

} // namespace

std::optional<RECT> KeptWindowRect(const SettingsFile& file, std::string_view section) {
    const nlohmann::ordered_json values = file.Section(section);
    const auto left = IntegerAt(values, kLeft);
    const auto top = IntegerAt(values, kTop);
    const auto width = IntegerAt(values, kWidth);
    const auto height = IntegerAt(values, kHeight);
    if (!left || !top || !width || !height || *width <= 0 || *height <= 0) {
        return std::nullopt;
    }
    // For example, left 100, top 50, width 800 and height 600 give {100, 50, 900, 650}.
    const RECT rect{*left, *top, *left + *width, *top + *height};
    // A rectangle on no attached monitor is refused, so the window is not restored out of sight.
    if (MonitorFromRect(&rect, MONITOR_DEFAULTTONULL) == nullptr) {
        return std::nullopt;
    }
    return rect;
}

bool KeepWindowRect(SettingsFile& file, std::string_view section, HWND hwnd) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(hwnd, &placement)) {
        return false;
    }
    // The normal rectangle is the restored one, also when the window is minimised or maximised.
    const RECT& rect = placement.rcNormalPosition;
    nlohmann::ordered_json values = file.Section(section);
    values[kLeft] = rect.left;
    values[kTop] = rect.top;
    values[kWidth] = rect.right - rect.left;
    values[kHeight] = rect.bottom - rect.top;
    // Success only when SaveSection returns an empty text.
    return file.SaveSection(section, values).empty();
}

void PlaceWindow(HWND hwnd, const RECT& rect) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    // Read first so the placement's other fields stay as they are.
    GetWindowPlacement(hwnd, &placement);
    // A visible window is shown normal, leaving any maximised state; a hidden one stays hidden.
    placement.showCmd = IsWindowVisible(hwnd) ? SW_SHOWNORMAL : SW_HIDE;
    placement.rcNormalPosition = rect;
    SetWindowPlacement(hwnd, &placement);
}
