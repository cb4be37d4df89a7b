#include "platform/gtk/web/menu_downloads.hpp"

#include <array>
#include <string>
#include <vector>

#include "platform/gtk/glib/glib_ptr.hpp"

namespace qorvi::gtk {
namespace {

// The engine's translations, installed with it: its items read the same in the user's language.
constexpr const char* engine_text_domain = "WebKitGTK-4.1";

struct MenuDownload {
    WebKitContextMenuAction action;
    const char* label;        // the engine's own, with its mnemonic
    const char* action_name;  // one per item: the menu keeps its actions by name
};

constexpr std::array menu_downloads{
    MenuDownload{WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, "_Download Linked File",
                 "qorvi-download-link"},
    MenuDownload{WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, "Sa_ve Image As",
                 "qorvi-download-image"},
    MenuDownload{WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK, "Download _Audio",
                 "qorvi-download-audio"},
    MenuDownload{WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK, "Download _Video",
                 "qorvi-download-video"},
};

const MenuDownload* menu_download(WebKitContextMenuAction action) {
    for (const auto& download : menu_downloads) {
        if (download.action == action) {
            return &download;
        }
    }
    return nullptr;
}

// What the engine's item would have downloaded.
std::string address_of(WebKitContextMenuAction action, WebKitHitTestResult* hit) {
    const char* uri = nullptr;
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
            uri = webkit_hit_test_result_get_link_uri(hit);
            break;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
            uri = webkit_hit_test_result_get_image_uri(hit);
            break;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
            uri = webkit_hit_test_result_get_media_uri(hit);
            break;
        default:
            break;
    }
    return uri != nullptr ? uri : "";
}

// One item's download, for as long as the menu keeps its action.
struct Choice {
    Choice(WebKitWebView* view, web::GestureLedger& ledger, std::string address)
        : ledger(ledger), address(std::move(address)) {
        g_weak_ref_init(&this->view, view);
    }
    Choice(const Choice&) = delete;
    Choice& operator=(const Choice&) = delete;
    Choice(Choice&&) = delete;
    Choice& operator=(Choice&&) = delete;
    ~Choice() { g_weak_ref_clear(&view); }

    GWeakRef view{};
    web::GestureLedger& ledger;
    std::string address;
};

void on_chosen(GSimpleAction* /*action*/, GVariant* /*parameter*/, gpointer data) {
    auto* choice = static_cast<Choice*>(data);
    const auto view = adopt(static_cast<WebKitWebView*>(g_weak_ref_get(&choice->view)));
    if (!view) {
        return;
    }
    choice->ledger.download_chosen(choice->address);
    // The web context holds the download while it runs; the saver takes it from there.
    (void)adopt(webkit_web_view_download_uri(view.get(), choice->address.c_str()));
}

gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* /*event*/,
                         WebKitHitTestResult* hit, gpointer ledger) {
    struct Found {
        WebKitContextMenuItem* item;
        guint position;
        const MenuDownload* download;
    };
    std::vector<Found> found;
    guint position = 0;
    for (GList* l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next, ++position) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
        if (const auto* download = menu_download(webkit_context_menu_item_get_stock_action(item))) {
            found.push_back({item, position, download});
        }
    }
    for (const auto& [item, at, download] : found) {
        std::string address = address_of(download->action, hit);
        if (address.empty()) {
            continue;
        }
        const auto action = adopt(g_simple_action_new(download->action_name, nullptr));
        g_signal_connect_data(
            action.get(), "activate", G_CALLBACK(&on_chosen),
            new Choice(view, *static_cast<web::GestureLedger*>(ledger), std::move(address)),
            [](gpointer data, GClosure* /*closure*/) { delete static_cast<Choice*>(data); },
            GConnectFlags{});
        WebKitContextMenuItem* own = webkit_context_menu_item_new_from_gaction(
            G_ACTION(action.get()), g_dgettext(engine_text_domain, download->label), nullptr);
        webkit_context_menu_remove(menu, item);
        webkit_context_menu_insert(menu, own, static_cast<gint>(at));
    }
    return FALSE;
}

}  // namespace

void offer_menu_downloads(WebKitWebView* view, web::GestureLedger& ledger) {
    g_signal_connect(view, "context-menu", G_CALLBACK(&on_context_menu), &ledger);
}

}  // namespace qorvi::gtk
