#pragma once

#include <optional>
#include <string_view>

#include "window/geometry.hpp"

namespace qorvi::window {

enum class HitResult {
    Client,
    Left,
    Right,
    Top,
    TopLeft,
    TopRight,
    Bottom,
    BottomLeft,
    BottomRight,
    Nowhere,
};

// Width of the resize band: 5 pixels at 96 DPI, scaled and truncated.
int resize_inset(unsigned dpi);

// Where on a frameless window's outer rectangle the cursor (screen coordinates) lies. Without a
// readable rectangle the answer is Nowhere.
HitResult edge_hit_test(Point cursor, const std::optional<Rect>& outer, unsigned dpi);

enum class ResizeCursor { West, East, North, NorthWest, NorthEast, South, SouthWest, SouthEast };

// The resize cursor for an edge or corner; none for the client area and nowhere.
std::optional<ResizeCursor> cursor_for(HitResult result);

// The two fixed texts that the page's injected script posts for edge resizing.
inline constexpr std::string_view left_mouse_down_text = "__WEBVIEW_LEFT_MOUSE_DOWN__";
inline constexpr std::string_view mouse_move_text = "__WEBVIEW_MOUSE_MOVE__";

}  // namespace qorvi::window
