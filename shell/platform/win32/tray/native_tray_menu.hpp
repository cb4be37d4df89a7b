#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/outcome.hpp"
#include "platform/win32/support/win32_handles.hpp"
#include "tray/tray_menu.hpp"

namespace qorvi::win32 {

// The tray menu as a native popup menu. Text items are numbered from 1 in menu order, so the 0
// that a dismissed menu returns names no item.
class NativeTrayMenu {
public:
    static Outcome<NativeTrayMenu> build(const tray::TrayMenu& menu);

    [[nodiscard]] HMENU handle() const { return menu_.get(); }
    // The string id of the item with this command, exactly as it was created.
    [[nodiscard]] std::optional<std::string> id_for(UINT command) const;

private:
    UniqueMenu menu_;
    std::vector<std::string> ids_;
};

}  // namespace qorvi::win32
