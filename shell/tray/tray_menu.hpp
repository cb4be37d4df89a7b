#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qorvi::tray {

struct MenuItem {
    std::string id;
    std::string title;
    bool enabled = true;
    bool checked = false;
    std::optional<std::string> accelerator;
};

struct Separator {};

using MenuEntry = std::variant<MenuItem, Separator>;

struct TrayMenu {
    std::vector<MenuEntry> entries;
};

// The menu and nothing else: the shell supplies the icon image, and there is no tooltip.
struct TrayDescription {
    TrayMenu menu;
};

inline constexpr const char* quit_item_id = "quit";
inline constexpr const char* hide_item_id = "hide";

TrayDescription make_tray_description();

struct IconRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct ItemChosen {
    std::string id;
};
struct LeftClick {
    IconRect icon;
};
struct RightClick {
    IconRect icon;
};
struct DoubleClick {
    IconRect icon;
};

using TrayEvent = std::variant<ItemChosen, LeftClick, RightClick, DoubleClick>;

}  // namespace qorvi::tray
