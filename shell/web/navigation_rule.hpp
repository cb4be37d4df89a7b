#pragma once

#include <string_view>

#include "app/open_pattern.hpp"
#include "common/address.hpp"

namespace qorvi::web {

enum class TopLevelNavigation {
    Load,         // on the application origin: the window goes there
    OpenOutside,  // elsewhere, but the open pattern lets the default handler have it
    Drop,         // elsewhere, and nothing may open it
};

// What becomes of an address that web content asks the main window's top-level document to go
// to. Only the application origin may be shown there: every other document would sit where the
// page bridge answers, and the title bar would be gone with no way to get it back.
TopLevelNavigation top_level_navigation(std::string_view address, const Address& app_origin,
                                        const app::OpenPattern& open_pattern);

// Whether a frame, or any document of a popup, may show the response from `address`. Nothing of
// the application's scheme may: such a document would share the page's origin and reach the
// bridge through `top`, and the icon-font path under that scheme serves fonts, never documents.
// Only the main window's own top-level document is of that scheme.
bool may_show_in_frame_or_popup(std::string_view address, const Address& app_origin);

}  // namespace qorvi::web
