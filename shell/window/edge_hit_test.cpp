#include "window/edge_hit_test.hpp"

namespace qorvi::window {

int resize_inset(unsigned dpi) {
    return static_cast<int>(static_cast<double>(dpi) / 96.0 * 5.0);
}

HitResult edge_hit_test(Point cursor, const std::optional<Rect>& outer, unsigned dpi) {
    if (!outer) {
        return HitResult::Nowhere;
    }
    const int d = resize_inset(dpi);
    const int sum = (cursor.x < outer->left + d ? 1 : 0) + (cursor.x >= outer->right - d ? 2 : 0) +
                    (cursor.y < outer->top + d ? 4 : 0) + (cursor.y >= outer->bottom - d ? 8 : 0);
    switch (sum) {
        case 0:
            return HitResult::Client;
        case 1:
            return HitResult::Left;
        case 2:
            return HitResult::Right;
        case 4:
            return HitResult::Top;
        case 5:
            return HitResult::TopLeft;
        case 6:
            return HitResult::TopRight;
        case 8:
            return HitResult::Bottom;
        case 9:
            return HitResult::BottomLeft;
        case 10:
            return HitResult::BottomRight;
        default:
            return HitResult::Nowhere;  // narrower or shorter than two insets
    }
}

std::optional<ResizeCursor> cursor_for(HitResult result) {
    switch (result) {
        case HitResult::Left:
            return ResizeCursor::West;
        case HitResult::Right:
            return ResizeCursor::East;
        case HitResult::Top:
            return ResizeCursor::North;
        case HitResult::TopLeft:
            return ResizeCursor::NorthWest;
        case HitResult::TopRight:
            return ResizeCursor::NorthEast;
        case HitResult::Bottom:
            return ResizeCursor::South;
        case HitResult::BottomLeft:
            return ResizeCursor::SouthWest;
        case HitResult::BottomRight:
            return ResizeCursor::SouthEast;
        case HitResult::Client:
        case HitResult::Nowhere:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace qorvi::window
