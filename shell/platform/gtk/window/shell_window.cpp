#include "platform/gtk/window/shell_window.hpp"

#include "bridge/answer_script.hpp"
#include "bridge/page_script.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/web/navigation_response.hpp"
#include "platform/gtk/web/rendering.hpp"
#include "platform/gtk/web/view_keys.hpp"
#include "platform/gtk/window/popup_window.hpp"
#include "web/gesture_ledger.hpp"
#include "web/navigation_rule.hpp"
#include "window/geometry.hpp"

namespace qorvi::gtk {
namespace {

const char* cursor_name(window::ResizeCursor cursor) {
    switch (cursor) {
        case window::ResizeCursor::West:
            return "w-resize";
        case window::ResizeCursor::East:
            return "e-resize";
        case window::ResizeCursor::North:
            return "n-resize";
        case window::ResizeCursor::NorthWest:
            return "nw-resize";
        case window::ResizeCursor::NorthEast:
            return "ne-resize";
        case window::ResizeCursor::South:
            return "s-resize";
        case window::ResizeCursor::SouthWest:
            return "sw-resize";
        case window::ResizeCursor::SouthEast:
            return "se-resize";
    }
    return "default";
}

std::optional<GdkWindowEdge> edge_for(window::HitResult hit) {
    switch (hit) {
        case window::HitResult::Left:
            return GDK_WINDOW_EDGE_WEST;
        case window::HitResult::Right:
            return GDK_WINDOW_EDGE_EAST;
        case window::HitResult::Top:
            return GDK_WINDOW_EDGE_NORTH;
        case window::HitResult::TopLeft:
            return GDK_WINDOW_EDGE_NORTH_WEST;
        case window::HitResult::TopRight:
            return GDK_WINDOW_EDGE_NORTH_EAST;
        case window::HitResult::Bottom:
            return GDK_WINDOW_EDGE_SOUTH;
        case window::HitResult::BottomLeft:
            return GDK_WINDOW_EDGE_SOUTH_WEST;
        case window::HitResult::BottomRight:
            return GDK_WINDOW_EDGE_SOUTH_EAST;
        case window::HitResult::Client:
        case window::HitResult::Nowhere:
            return std::nullopt;
    }
    return std::nullopt;
}

GdkDevice* pointer_of(GtkWidget* widget) {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    return seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
}

// The pointer in root-window coordinates (GTK's logical pixels).
std::optional<window::Point> pointer_position(GtkWidget* widget) {
    GdkDevice* pointer = pointer_of(widget);
    if (pointer == nullptr) {
        return std::nullopt;
    }
    window::Point p;
    gdk_device_get_position(pointer, nullptr, &p.x, &p.y);
    return p;
}

bool primary_button_down(GtkWidget* widget) {
    GdkDevice* pointer = pointer_of(widget);
    GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(widget));
    if (pointer == nullptr || root == nullptr) {
        return false;
    }
    GdkModifierType state{};
    gdk_device_get_state(pointer, root, nullptr, &state);
    return (state & GDK_BUTTON1_MASK) != 0;
}

}  // namespace

GtkShellWindow::GtkShellWindow(WindowHost& host, app::WindowSettings settings)
    : host_(host), settings_(std::move(settings)) {}

GtkShellWindow::~GtkShellWindow() = default;

Outcome<std::shared_ptr<GtkShellWindow>> GtkShellWindow::create(WindowHost& host,
                                                                const app::WindowSettings& settings,
                                                                const WebViewParts& parts,
                                                                const std::string& page_script,
                                                                const std::string& start_address) {
    auto window = std::make_shared<GtkShellWindow>(host, settings);
    if (auto built = window->build(parts, page_script, start_address); !built) {
        return built.failure();
    }
    return window;
}

Status GtkShellWindow::build(const WebViewParts& parts, const std::string& page_script,
                             const std::string& start_address) {
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (widget == nullptr) {
        return Failure{"the window cannot be created"};
    }
    window_ = GTK_WINDOW(widget);
    gtk_window_set_title(window_, settings_.title.c_str());
    gtk_window_set_decorated(window_, settings_.decorations ? TRUE : FALSE);
    gtk_window_set_resizable(window_, settings_.resizable ? TRUE : FALSE);
    gtk_window_set_deletable(window_, settings_.closable ? TRUE : FALSE);
    gtk_window_set_keep_above(window_, settings_.always_on_top ? TRUE : FALSE);
    gtk_window_set_skip_taskbar_hint(window_, settings_.skip_taskbar ? TRUE : FALSE);
    gtk_window_set_default_size(window_, static_cast<int>(settings_.initial_size.width),
                                static_cast<int>(settings_.initial_size.height));
    GdkGeometry limits{};
    int hints = 0;
    if (const auto min = settings_.min_size.effective()) {
        limits.min_width = static_cast<int>(min->width);
        limits.min_height = static_cast<int>(min->height);
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (const auto max = settings_.max_size.effective()) {
        limits.max_width = static_cast<int>(max->width);
        limits.max_height = static_cast<int>(max->height);
        hints |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(window_, nullptr, &limits, static_cast<GdkWindowHints>(hints));

    if (settings_.transparent) {
        // Without a compositor the transparent pixels show black; that is the display's limit.
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) {
            gtk_widget_set_visual(widget, visual);
        }
        gtk_widget_set_app_paintable(widget, TRUE);
    }

    auto view = WebView::create(parts, *this,
                                {.page_script = page_script,
                                 .start_address = start_address,
                                 .transparent = settings_.transparent,
                                 .user_agent = settings_.user_agent});
    if (!view) {
        gtk_widget_destroy(widget);
        window_ = nullptr;
        return view.failure();
    }
    view_ = std::move(view).value();
    // The window sees every key first, whichever element of the page or frame has the focus.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(&GtkShellWindow::on_key), this);
    // The view's presses of every frame, before the engine has them.
    g_signal_connect(view_->widget(), "button-press-event", G_CALLBACK(&GtkShellWindow::on_button),
                     this);
    GtkWidget* layers = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(layers), view_->widget());
    find_bar_ = std::make_unique<FindBar>(view_->view());
    gtk_overlay_add_overlay(GTK_OVERLAY(layers), find_bar_->widget());
    gtk_container_add(GTK_CONTAINER(window_), layers);
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkShellWindow::on_destroy), this);

    view_->start();
    gtk_widget_realize(widget);
    if (settings_.center) {
        centre();
    }
    if (settings_.maximized) {
        gtk_window_maximize(window_);
    }
    if (settings_.visible) {
        gtk_widget_show_all(widget);
        if (settings_.focused) {
            gtk_window_present(window_);
        }
    } else {
        gtk_widget_show(layers);
        gtk_widget_show(view_->widget());
    }
    gtk_widget_grab_focus(view_->widget());
    return Done{};
}

void GtkShellWindow::centre() {
    GtkWidget* widget = GTK_WIDGET(window_);
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(widget));
    if (monitor == nullptr) {
        monitor = gdk_display_get_primary_monitor(display);
    }
    if (monitor == nullptr) {
        return;
    }
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);  // the whole display, panels included
    GdkRectangle work{};
    gdk_monitor_get_workarea(monitor, &work);
    int width = 0;
    int height = 0;
    gtk_window_get_default_size(window_, &width, &height);
    const auto min = settings_.min_size.effective();
    const window::Size minimum{min ? static_cast<int>(min->width) : 0,
                               min ? static_cast<int>(min->height) : 0};
    // Fitted to a display too small for it, the whole window stays on screen.
    const auto at = window::fit_window({area.x, area.y, area.x + area.width, area.y + area.height},
                                       {work.x, work.y, work.x + work.width, work.y + work.height},
                                       {width, height}, minimum);
    if (at.width() != width || at.height() != height) {
        gtk_window_resize(window_, at.width(), at.height());
    }
    gtk_window_move(window_, at.left, at.top);
}

Status GtkShellWindow::gone() const {
    return Failure{"window \"" + settings_.label + "\" no longer exists"};
}

Outcome<bool> GtkShellWindow::is_visible() {
    if (window_ == nullptr) {
        return gone().failure();
    }
    return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
}

Status GtkShellWindow::show() {
    if (window_ == nullptr) {
        return gone();
    }
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
    return Done{};
}

Status GtkShellWindow::hide() {
    if (window_ == nullptr) {
        return gone();
    }
    if (!host_.tray_shown()) {
        // With no tray icon to bring it back from, a hidden window would be lost for good.
        gtk_window_iconify(window_);
        return Done{};
    }
    gtk_widget_hide(GTK_WIDGET(window_));
    return Done{};
}

Outcome<bool> GtkShellWindow::is_maximized() {
    if (window_ == nullptr) {
        return gone().failure();
    }
    return gtk_window_is_maximized(window_) != FALSE;
}

Outcome<bool> GtkShellWindow::is_resizable() {
    if (window_ == nullptr) {
        return gone().failure();
    }
    return gtk_window_get_resizable(window_) != FALSE;
}

Status GtkShellWindow::maximize() {
    if (window_ == nullptr) {
        return gone();
    }
    gtk_window_maximize(window_);
    return Done{};
}

Status GtkShellWindow::unmaximize() {
    if (window_ == nullptr) {
        return gone();
    }
    gtk_window_unmaximize(window_);
    return Done{};
}

Status GtkShellWindow::close() {
    if (window_ == nullptr) {
        return gone();
    }
    // Nothing declines a close: the window goes at once.
    gtk_widget_destroy(GTK_WIDGET(window_));
    return Done{};
}

Status GtkShellWindow::start_dragging() {
    if (window_ == nullptr) {
        return gone();
    }
    const auto at = pointer_position(GTK_WIDGET(window_));
    if (!at) {
        return Failure{"there is no pointer to move the window with"};
    }
    // The request comes a round trip after the press. A quick tap has been released by then, and
    // a move begun now would carry the window along until the next click.
    if (!primary_button_down(GTK_WIDGET(window_))) {
        return Done{};
    }
    gtk_window_begin_move_drag(window_, 1, at->x, at->y, GDK_CURRENT_TIME);
    return Done{};
}

Outcome<std::string> GtkShellWindow::current_address() {
    if (!view_) {
        return gone().failure();
    }
    return view_->current_address();
}

Status GtkShellWindow::evaluate_script(std::string script) {
    if (!view_) {
        return gone();
    }
    view_->evaluate_script(script);
    return Done{};
}

void GtkShellWindow::on_page_text(std::string_view text) {
    if (window_ != nullptr) {
        host_.on_page_text(shared_from_this(), text);
    }
}

Status GtkShellWindow::open_outside(const std::string& address) {
    return host_.open_outside(address);
}

void GtkShellWindow::set_resize_cursor(const std::optional<window::ResizeCursor>& cursor) {
    GdkWindow* target = view_ ? gtk_widget_get_window(view_->widget()) : nullptr;
    if (target == nullptr) {
        return;
    }
    if (cursor) {
        const auto shape =
            adopt(gdk_cursor_new_from_name(gdk_window_get_display(target), cursor_name(*cursor)));
        gdk_window_set_cursor(target, shape.get());
        resize_cursor_shown_ = true;
    } else if (resize_cursor_shown_) {
        // Back from the edge: give the page its own cursor again.
        gdk_window_set_cursor(target, nullptr);
        resize_cursor_shown_ = false;
    }
}

void GtkShellWindow::on_mouse_text(std::string_view text) {
    if (window_ == nullptr || settings_.decorations || gtk_window_get_resizable(window_) == FALSE ||
        gtk_window_is_maximized(window_) != FALSE) {
        return;
    }
    GtkWidget* widget = GTK_WIDGET(window_);
    const auto cursor = pointer_position(widget);
    GdkWindow* native = gtk_widget_get_window(widget);
    if (!cursor || native == nullptr) {
        return;
    }
    // Work in device pixels, as the rule is written for them.
    const int scale = gtk_widget_get_scale_factor(widget);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(native, &frame);
    const window::Rect outer{frame.x * scale, frame.y * scale, (frame.x + frame.width) * scale,
                             (frame.y + frame.height) * scale};
    const auto hit = window::edge_hit_test({cursor->x * scale, cursor->y * scale}, outer,
                                           static_cast<unsigned>(96 * scale));
    set_resize_cursor(window::cursor_for(hit));
    if (text == window::left_mouse_down_text && primary_button_down(widget)) {
        if (const auto edge = edge_for(hit)) {
            gtk_window_begin_resize_drag(window_, *edge, 1, cursor->x, cursor->y, GDK_CURRENT_TIME);
        }
    }
}

void GtkShellWindow::on_destroy(GtkWidget* /*widget*/, gpointer self) {
    auto* window = static_cast<GtkShellWindow*>(self);
    const auto keep = window->shared_from_this();
    window->find_bar_.reset();
    if (window->view_) {
        g_signal_handlers_disconnect_by_data(window->view_->widget(), window);
    }
    window->view_.reset();
    window->window_ = nullptr;
    window->host_.on_window_destroyed(window->settings_.label);
}

gboolean GtkShellWindow::on_key(GtkWidget* /*widget*/, GdkEventKey* event, gpointer self) {
    auto* window = static_cast<GtkShellWindow*>(self);
    if (window->find_bar_ && window->find_bar_->handle_key(*event)) {
        return TRUE;
    }
    return window->view_ && window->view_->handle_key(*event) ? TRUE : FALSE;
}

gboolean GtkShellWindow::on_button(GtkWidget* /*widget*/, GdkEventButton* event, gpointer self) {
    auto* window = static_cast<GtkShellWindow*>(self);
    WebKitWebView* view = window->web_view();
    return view != nullptr && handle_view_button(view, *event) ? TRUE : FALSE;
}

}  // namespace qorvi::gtk
