#pragma once

namespace qorvi::window {

// Physical pixels. A rectangle holds [left, right) × [top, bottom).
struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    [[nodiscard]] int width() const { return right - left; }
    [[nodiscard]] int height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Top-left corner that centres a window of `window` size on `display` (its full rectangle,
// panels and taskbar included). Integer division truncates toward zero, as the native side does.
Point centre_position(const Rect& display, const Size& window);

// Logical to physical pixels at a display scale of dpi / 96.
int to_physical(double logical, double scale);

}  // namespace qorvi::window
