#pragma once

#include <memory>

#include "platform/win32/web/page_state.hpp"

namespace qorvi::win32 {

// The browser process is gone and the web view with it: a new environment, a new view, the page
// again, once the old browser's processes have let go of the profile. Done from the loop, not
// inside the runtime's own callback. When the view cannot be made again the user is told, as at
// start, and the program ends.
void recover_browser(const std::shared_ptr<PageState>& state);

}  // namespace qorvi::win32
