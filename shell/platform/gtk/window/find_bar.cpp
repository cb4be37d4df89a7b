#include "platform/gtk/window/find_bar.hpp"

#include <cmath>

#include "platform/gtk/web/view_keys.hpp"

namespace qorvi::gtk {
namespace {

// The page's title bar: buttons 60 px high at the top right of the window, in the page's pixels,
// which the view's zoom scales.
constexpr double title_bar_buttons_height = 60;
constexpr int gap = 6;
constexpr int right_margin = 12;

constexpr WebKitFindOptions find_options = static_cast<WebKitFindOptions>(
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND);

// In the page's dark look: its background and the title bar's white at 0xb3 for text.
constexpr const char* style = R"(
.qorvi-find-bar {
  background-color: #232328;
  border: 1px solid rgba(255, 255, 255, 0.12);
  border-radius: 8px;
  padding: 6px 8px;
}
.qorvi-find-bar entry {
  min-width: 200px;
  color: #ffffff;
  background-color: #2e2e34;
  border: 1px solid rgba(255, 255, 255, 0.2);
  border-radius: 4px;
  box-shadow: none;
}
.qorvi-find-bar label {
  color: rgba(255, 255, 255, 0.7);
  font-size: 12px;
  margin: 0 6px;
}
.qorvi-find-bar button {
  color: rgba(255, 255, 255, 0.7);
  background-image: none;
  background-color: transparent;
  border: none;
  box-shadow: none;
  padding: 2px 8px;
}
.qorvi-find-bar button:hover {
  color: #ffffff;
  background-color: rgba(255, 255, 255, 0.1);
}
)";

void use_style_once(GtkWidget* widget) {
    static bool added = false;  // the UI thread's alone
    if (added) {
        return;
    }
    added = true;
    const auto provider = adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), style, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(widget),
                                              GTK_STYLE_PROVIDER(provider.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

GtkWidget* button(const char* label, const char* tip) {
    GtkWidget* b = gtk_button_new_with_label(label);
    gtk_widget_set_tooltip_text(b, tip);
    gtk_widget_set_can_focus(b, FALSE);  // the focus stays in the field
    return b;
}

}  // namespace

FindBar::FindBar(WebKitWebView* view)
    : view_(view),
      finder_(WEBKIT_FIND_CONTROLLER(g_object_ref(webkit_web_view_get_find_controller(view)))),
      bar_(GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2)))),
      field_(GTK_WIDGET(g_object_ref_sink(gtk_entry_new()))),
      count_label_(gtk_label_new("")) {
    GtkWidget* bar = bar_.get();
    GtkWidget* field = field_.get();
    use_style_once(bar);
    gtk_style_context_add_class(gtk_widget_get_style_context(bar), "qorvi-find-bar");
    gtk_widget_set_halign(bar, GTK_ALIGN_END);
    gtk_widget_set_valign(bar, GTK_ALIGN_START);
    gtk_widget_set_margin_end(bar, right_margin);
    gtk_widget_set_no_show_all(bar, TRUE);  // shown only when opened

    gtk_entry_set_placeholder_text(GTK_ENTRY(field), "在页面中查找");
    gtk_widget_set_tooltip_text(field, "查找");
    gtk_label_set_width_chars(GTK_LABEL(count_label_), 12);
    GtkWidget* previous = button("上一个", "上一个 (Shift+Enter)");
    GtkWidget* next = button("下一个", "下一个 (Enter)");
    GtkWidget* close = button("关闭", "关闭 (Esc)");
    for (GtkWidget* part : {field, count_label_, previous, next, close}) {
        gtk_box_pack_start(GTK_BOX(bar), part, FALSE, FALSE, 0);
        gtk_widget_show(part);
    }
    g_signal_connect(previous, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                         static_cast<FindBar*>(self)->step(false);
                     }),
                     this);
    g_signal_connect(next, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                         static_cast<FindBar*>(self)->step(true);
                     }),
                     this);
    g_signal_connect(
        close, "clicked",
        G_CALLBACK(+[](GtkButton*, gpointer self) { static_cast<FindBar*>(self)->close(); }), this);
    g_signal_connect(field, "changed", G_CALLBACK(&FindBar::on_changed), this);
    g_signal_connect(field, "key-press-event", G_CALLBACK(&FindBar::on_field_key), this);
    g_signal_connect(finder_.get(), "found-text", G_CALLBACK(&FindBar::on_found), this);
    g_signal_connect(finder_.get(), "failed-to-find-text", G_CALLBACK(&FindBar::on_not_found),
                     this);
    g_signal_connect(view_, "notify::zoom-level", G_CALLBACK(&FindBar::on_zoom), this);
    place();
}

FindBar::~FindBar() {
    g_signal_handlers_disconnect_by_data(finder_.get(), this);
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(field_.get(), this);
    // With it go its buttons and their handlers, whatever the window has destroyed already.
    gtk_widget_destroy(bar_.get());
}

bool FindBar::handle_key(const GdkEventKey& event) {
    const auto command = view_command_of(event);
    if (!command) {
        return false;
    }
    switch (*command) {
        case web::ViewCommand::Find:
            open();
            return true;
        case web::ViewCommand::FindNext:
            step(true);
            return true;
        case web::ViewCommand::FindPrevious:
            step(false);
            return true;
        default:
            return false;
    }
}

void FindBar::open() {
    if (gtk_widget_get_visible(bar_.get()) == FALSE) {
        GtkWidget* top = gtk_widget_get_toplevel(bar_.get());
        GtkWidget* focus =
            gtk_widget_is_toplevel(top) != FALSE ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
        focus_before_ =
            std::make_unique<WeakRef<GtkWidget>>(focus != nullptr ? focus : GTK_WIDGET(view_));
        gtk_widget_show(bar_.get());
        search();
    }
    gtk_widget_grab_focus(field_.get());  // which selects the field's text
}

void FindBar::step(bool forward) {
    if (gtk_widget_get_visible(bar_.get()) == FALSE) {
        open();
    }
    if (gtk_entry_get_text_length(GTK_ENTRY(field_.get())) == 0) {
        return;
    }
    asked_.push_back(forward ? Asked::Next : Asked::Previous);
    if (forward) {
        webkit_find_controller_search_next(finder_.get());
    } else {
        webkit_find_controller_search_previous(finder_.get());
    }
}

void FindBar::close() {
    if (gtk_widget_get_visible(bar_.get()) == FALSE) {
        return;
    }
    gtk_widget_hide(bar_.get());
    webkit_find_controller_search_finish(finder_.get());
    drop_answers();
    count_.clear();
    show_count();
    const auto before = focus_before_ ? focus_before_->get() : ObjectPtr<GtkWidget>();
    focus_before_.reset();
    gtk_widget_grab_focus(before ? before.get() : GTK_WIDGET(view_));
}

void FindBar::search() {
    const std::string text = gtk_entry_get_text(GTK_ENTRY(field_.get()));
    // The engine answers each search and step once, in order: those of an older text no longer
    // count.
    drop_answers();
    if (text.empty()) {
        webkit_find_controller_search_finish(finder_.get());
        count_.clear();
        show_count();
        return;
    }
    asked_.push_back(Asked::Search);
    webkit_find_controller_search(finder_.get(), text.c_str(), find_options, web::FindCount::most);
}

void FindBar::drop_answers() {
    for (Asked& asked : asked_) {
        asked = Asked::Dropped;
    }
}

void FindBar::show_count() {
    gtk_label_set_text(GTK_LABEL(count_label_), count_.label().c_str());
}

// Below the buttons, which reach 60 of the page's pixels down, whatever the zoom makes of them.
void FindBar::place() {
    const double zoom = webkit_web_view_get_zoom_level(view_);
    gtk_widget_set_margin_top(bar_.get(),
                              static_cast<int>(std::ceil(title_bar_buttons_height * zoom)) + gap);
}

void FindBar::on_changed(GtkEditable* /*field*/, gpointer self) {
    static_cast<FindBar*>(self)->search();
}

gboolean FindBar::on_field_key(GtkWidget* /*field*/, GdkEventKey* event, gpointer self) {
    auto* bar = static_cast<FindBar*>(self);
    const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    switch (event->keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            if ((modifiers & ~GDK_SHIFT_MASK) != 0) {
                return FALSE;
            }
            bar->step((modifiers & GDK_SHIFT_MASK) == 0);
            return TRUE;
        case GDK_KEY_Escape:
            if (modifiers != 0) {
                return FALSE;
            }
            bar->close();
            return TRUE;
        default:
            return FALSE;
    }
}

void FindBar::on_found(WebKitFindController* /*finder*/, guint matches, gpointer self) {
    auto* bar = static_cast<FindBar*>(self);
    if (bar->asked_.empty()) {
        return;  // not the bar's
    }
    const Asked asked = bar->asked_.front();
    bar->asked_.pop_front();
    if (asked == Asked::Dropped) {
        return;
    }
    if (asked == Asked::Search) {
        bar->count_.found(matches);
    } else {
        bar->count_.step(asked == Asked::Next);
    }
    bar->show_count();
}

void FindBar::on_not_found(WebKitFindController* /*finder*/, gpointer self) {
    auto* bar = static_cast<FindBar*>(self);
    if (bar->asked_.empty()) {
        return;
    }
    const Asked asked = bar->asked_.front();
    bar->asked_.pop_front();
    if (asked == Asked::Dropped) {
        return;
    }
    bar->count_.none();
    bar->show_count();
}

void FindBar::on_zoom(GObject* /*view*/, GParamSpec* /*property*/, gpointer self) {
    static_cast<FindBar*>(self)->place();
}

}  // namespace qorvi::gtk
