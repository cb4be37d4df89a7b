#include "tray/tray_menu.hpp"

namespace qorvi::tray {

TrayDescription make_tray_description() {
    MenuItem quit{.id = quit_item_id, .title = "关闭窗口", .accelerator = std::nullopt};
    MenuItem hide{.id = hide_item_id, .title = "显示/隐藏", .accelerator = std::nullopt};
    TrayMenu menu;
    // Ending the program comes first, above the separator.
    menu.entries.emplace_back(std::move(quit));
    menu.entries.emplace_back(Separator{});
    menu.entries.emplace_back(std::move(hide));
    return TrayDescription{std::move(menu)};
}

}  // namespace qorvi::tray
