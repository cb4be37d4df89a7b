#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/open_pattern.hpp"
#include "app/page_access_settings.hpp"
#include "common/address.hpp"
#include "runtime/window_handle.hpp"

namespace qorvi::bridge {

// Takes the texts a window's top-level document posts and carries them out under the page-access
// settings. Called on the UI thread; each command then runs as a task on the pool, with window
// work handed back to the UI thread, and is answered exactly once through the answer script.
class PageBridge {
public:
    PageBridge(app::PageAccessSettings access, app::OpenPattern open_pattern,
               const std::string& app_origin);

    void handle_message(runtime::AppHandle& app,
                        const std::shared_ptr<runtime::WindowHandle>& source,
                        std::string_view text) const;

    [[nodiscard]] bool is_local(std::string_view top_level_address) const;

private:
    app::PageAccessSettings access_;
    app::OpenPattern open_pattern_;
    Address origin_;
};

}  // namespace qorvi::bridge
