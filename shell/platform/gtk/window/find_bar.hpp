#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/gtk/glib/weak_ref.hpp"
#include "web/find_count.hpp"

namespace qorvi::gtk {

// The window's find bar: a field, previous and next, where the search stands, and close. It is
// a widget of the window over its view, not part of any document: the engine's find searches
// every text of the view, the text fields and shadow trees of the page's own document included,
// so a bar drawn in the document would find its own text; and no script of the site or the page
// can reach a widget. It searches the view and its frames with the engine's find controller,
// which selects the match it finds (the frame's selection shows it). It stands below the title
// bar's buttons at every zoom level of the view, and gives the keyboard focus back where it was
// when it closes.
class FindBar {
public:
    explicit FindBar(WebKitWebView* view);
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;
    FindBar(FindBar&&) = delete;
    FindBar& operator=(FindBar&&) = delete;
    ~FindBar();

    // The bar, for the window to lay over the view; hidden until opened.
    [[nodiscard]] GtkWidget* widget() const { return bar_.get(); }

    // The find keys, wherever the focus is (see web::view_command); true when acted on.
    bool handle_key(const GdkEventKey& event);

    // Shows the bar with the focus in its field, its text selected, and searches that text again.
    void open();
    // To the next or the previous match; opens the bar first when it is closed.
    void step(bool forward);
    // Hides the bar, takes the highlights away and gives the focus back.
    void close();

private:
    // What a search or step asked the engine, or Dropped for one whose answer no longer counts.
    enum class Asked { Search, Next, Previous, Dropped };

    static void on_changed(GtkEditable* field, gpointer self);
    static gboolean on_field_key(GtkWidget* field, GdkEventKey* event, gpointer self);
    static void on_found(WebKitFindController* finder, guint matches, gpointer self);
    static void on_not_found(WebKitFindController* finder, gpointer self);
    static void on_zoom(GObject* view, GParamSpec* property, gpointer self);

    void search();
    void drop_answers();
    void show_count();
    void place();

    WebKitWebView* view_;
    // Held so the handlers can be taken off them whatever the window has destroyed already.
    ObjectPtr<WebKitFindController> finder_;  // the view's
    ObjectPtr<GtkWidget> bar_;
    ObjectPtr<GtkWidget> field_;
    GtkWidget* count_label_;                            // the bar's
    std::unique_ptr<WeakRef<GtkWidget>> focus_before_;  // where the focus was when it opened
    std::deque<Asked> asked_;  // what the engine has still to answer, in order
    web::FindCount count_;
};

}  // namespace qorvi::gtk
