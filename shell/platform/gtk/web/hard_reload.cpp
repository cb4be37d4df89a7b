#include "platform/gtk/web/hard_reload.hpp"

#include <memory>

#include "platform/gtk/glib/weak_ref.hpp"

namespace qorvi::gtk {
namespace {

void on_caches_cleared(GObject* manager, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<WeakRef<WebKitWebView>> target(
        static_cast<WeakRef<WebKitWebView>*>(data));
    GError* raw = nullptr;
    (void)webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result,
                                                   &raw);
    const GErrorPtr error(raw);  // a cache that could not be emptied is still bypassed below
    if (const auto view = target->get()) {
        webkit_web_view_reload_bypass_cache(view.get());
    }
}

}  // namespace

void hard_reload(WebKitWebView* view) {
    WebKitWebsiteDataManager* data = webkit_web_view_get_website_data_manager(view);
    if (data == nullptr) {
        webkit_web_view_reload_bypass_cache(view);
        return;
    }
    const auto caches = static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE |
                                                            WEBKIT_WEBSITE_DATA_DISK_CACHE);
    // The view may be gone by the time the caches are empty.
    webkit_website_data_manager_clear(data, caches, 0, nullptr, &on_caches_cleared,
                                      std::make_unique<WeakRef<WebKitWebView>>(view).release());
}

}  // namespace qorvi::gtk
