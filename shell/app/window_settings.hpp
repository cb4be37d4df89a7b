#pragma once

#include <optional>
#include <string>

namespace qorvi::app {

enum class Theme { None, Light, Dark };

// Logical pixels; the window shell multiplies by the display's scale (DPI / 96).
struct LogicalSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct OptionalExtent {
    std::optional<double> width;
    std::optional<double> height;
    // A limit applies only when both of its dimensions are given.
    [[nodiscard]] std::optional<LogicalSize> effective() const {
        if (width && height) {
            return LogicalSize{*width, *height};
        }
        return std::nullopt;
    }
};

struct OptionalPosition {
    std::optional<double> x;
    std::optional<double> y;
};

struct WindowSettings {
    std::string label;
    std::string page;
    std::string title;
    LogicalSize initial_size;
    OptionalExtent min_size;
    OptionalExtent max_size;
    OptionalPosition position;
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool visible = true;
    bool focused = true;
    bool decorations = true;
    bool transparent = false;
    bool always_on_top = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    Theme theme = Theme::None;
    bool file_drop = true;
    std::optional<std::string> user_agent;
    std::optional<std::string> extra_browser_arguments;
    // Settings of other desktops, kept at their defaults; they change nothing here.
    std::string title_bar_style = "Visible";
    bool hidden_title = false;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier;
};

inline constexpr const char* main_window_label = "halvenro";

WindowSettings main_window_settings();

}  // namespace qorvi::app
