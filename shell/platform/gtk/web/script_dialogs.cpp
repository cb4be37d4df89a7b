#include "platform/gtk/web/script_dialogs.hpp"

#include <gtk/gtk.h>

#include <memory>

#include "web/script_dialog_title.hpp"

namespace qorvi::gtk {
namespace {

// The engine's dialog, held until the user has answered it, or until the shell's dialog goes
// without an answer (its window closed): then it is answered as cancelled.
class PendingDialog {
public:
    PendingDialog(WebKitScriptDialog* dialog, GtkEntry* entry)
        : dialog_(webkit_script_dialog_ref(dialog)), entry_(entry) {}
    PendingDialog(const PendingDialog&) = delete;
    PendingDialog& operator=(const PendingDialog&) = delete;
    PendingDialog(PendingDialog&&) = delete;
    PendingDialog& operator=(PendingDialog&&) = delete;
    ~PendingDialog() { answer(false); }

    void answer(bool accepted) {
        if (dialog_ == nullptr) {
            return;
        }
        switch (webkit_script_dialog_get_dialog_type(dialog_)) {
            case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
                webkit_script_dialog_confirm_set_confirmed(dialog_, accepted ? TRUE : FALSE);
                break;
            case WEBKIT_SCRIPT_DIALOG_PROMPT:
                // A prompt that is not accepted gives null, which the engine makes of no text.
                if (accepted && entry_ != nullptr) {
                    webkit_script_dialog_prompt_set_text(dialog_, gtk_entry_get_text(entry_));
                }
                break;
            case WEBKIT_SCRIPT_DIALOG_ALERT:
                break;
        }
        webkit_script_dialog_close(dialog_);
        webkit_script_dialog_unref(dialog_);
        dialog_ = nullptr;
    }

private:
    WebKitScriptDialog* dialog_;
    GtkEntry* entry_;  // the prompt's; owned by the shell's dialog
};

constexpr const char* pending_key = "qorvi-pending-dialog";

void on_response(GtkDialog* shown, gint response, gpointer /*data*/) {
    if (auto* pending =
            static_cast<PendingDialog*>(g_object_get_data(G_OBJECT(shown), pending_key))) {
        pending->answer(response == GTK_RESPONSE_OK);
    }
    gtk_widget_destroy(GTK_WIDGET(shown));
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
    const auto& rules = *static_cast<const DialogRules*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    const std::string title = web::script_dialog_title(uri != nullptr ? uri : "", rules.app_origin,
                                                       rules.community_url, rules.product_name);
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWindow* parent = gtk_widget_is_toplevel(top) != FALSE ? GTK_WINDOW(top) : nullptr;
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    const bool leaving = type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
    // The engine's own text for leaving a page is in English; the question is the shell's.
    const char* message = leaving ? "要离开此页面吗？您所做的更改可能不会保存。"
                                  : webkit_script_dialog_get_message(dialog);
    GtkWidget* shown = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", message != nullptr ? message : "");
    gtk_window_set_title(GTK_WINDOW(shown), title.c_str());
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT) {
        gtk_dialog_add_button(GTK_DIALOG(shown), "取消", GTK_RESPONSE_CANCEL);
    }
    gtk_dialog_add_button(GTK_DIALOG(shown), leaving ? "离开" : "确定", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(shown), GTK_RESPONSE_OK);
    GtkEntry* entry = nullptr;
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        entry = GTK_ENTRY(gtk_entry_new());
        const char* given = webkit_script_dialog_prompt_get_default_text(dialog);
        gtk_entry_set_text(entry, given != nullptr ? given : "");
        gtk_entry_set_activates_default(entry, TRUE);
        gtk_container_add(
            GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(shown))),
            GTK_WIDGET(entry));
    }
    // Answered as cancelled should the dialog go without a response, with its window say.
    g_object_set_data_full(
        G_OBJECT(shown), pending_key, std::make_unique<PendingDialog>(dialog, entry).release(),
        [](gpointer pending) {
            const std::unique_ptr<PendingDialog> owned(static_cast<PendingDialog*>(pending));
        });
    g_signal_connect(shown, "response", G_CALLBACK(&on_response), nullptr);
    gtk_widget_show_all(shown);
    return TRUE;
}

}  // namespace

void use_own_script_dialogs(WebKitWebView* view, const DialogRules& rules) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): GLib's user data is not const
    g_signal_connect(view, "script-dialog", G_CALLBACK(&on_script_dialog),
                     const_cast<DialogRules*>(&rules));
}

}  // namespace qorvi::gtk
