#include "platform/win32/tray/native_tray_menu.hpp"

#include <variant>

#include "platform/win32/support/wide_text.hpp"

namespace qorvi::win32 {

Outcome<NativeTrayMenu> NativeTrayMenu::build(const tray::TrayMenu& menu) {
    NativeTrayMenu out;
    out.menu_.reset(CreatePopupMenu());
    if (!out.menu_) {
        return Failure{"the tray menu cannot be created"};
    }
    for (const auto& entry : menu.entries) {
        BOOL added = FALSE;
        if (const auto* item = std::get_if<tray::MenuItem>(&entry)) {
            out.ids_.push_back(item->id);
            const UINT flags = MF_STRING | (item->enabled ? MF_ENABLED : MF_GRAYED) |
                               (item->checked ? MF_CHECKED : MF_UNCHECKED);
            const std::wstring title = to_wide(item->title);
            added = AppendMenuW(out.menu_.get(), flags, out.ids_.size(), title.c_str());
        } else {
            added = AppendMenuW(out.menu_.get(), MF_SEPARATOR, 0, nullptr);
        }
        if (added == FALSE) {
            return Failure{"the tray menu cannot take its entries"};
        }
    }
    return out;
}

std::optional<std::string> NativeTrayMenu::id_for(UINT command) const {
    if (command == 0 || command > ids_.size()) {
        return std::nullopt;
    }
    return ids_[command - 1];
}

}  // namespace qorvi::win32
