#include "window/geometry.hpp"

#include <algorithm>
#include <cmath>

namespace qorvi::window {

Point centre_position(const Rect& display, const Size& window) {
    return {display.left + (display.width() - window.width) / 2,
            display.top + (display.height() - window.height) / 2};
}

int to_physical(double logical, double scale) {
    return static_cast<int>(std::lround(logical * scale));
}

Rect fit_window(const Rect& display, const Rect& work, const Size& wanted, const Size& minimum,
                const Size& frame) {
    if (wanted.width + frame.width <= work.width() &&
        wanted.height + frame.height <= work.height()) {
        const Point at = centre_position(display, wanted);
        // Centred on the display it may still reach under the taskbar: moved the least to not.
        const int left = std::clamp(at.x, work.left, work.right - wanted.width - frame.width);
        const int top = std::clamp(at.y, work.top, work.bottom - wanted.height - frame.height);
        return {left, top, left + wanted.width + frame.width, top + wanted.height + frame.height};
    }
    const Size client{
        std::max(minimum.width, std::min(wanted.width, work.width() - frame.width)),
        std::max(minimum.height, std::min(wanted.height, work.height() - frame.height))};
    const Size outer{client.width + frame.width, client.height + frame.height};
    if (outer.width > work.width() || outer.height > work.height()) {
        return {work.left, work.top, work.left + outer.width, work.top + outer.height};
    }
    const Point at = centre_position(work, outer);
    return {at.x, at.y, at.x + outer.width, at.y + outer.height};
}

MaximisedInfo maximised_info(const Rect& display, const Rect& work, const Size& primary) {
    MaximisedInfo info{
        {work.left - display.left, work.top - display.top}, {work.width(), work.height()}, {}};
    // Such a size is grown by the system to match a larger display: the largest size holds it
    // to the work area.
    if (info.size.width >= primary.width && info.size.height >= primary.height) {
        info.largest = info.size;
    }
    return info;
}

Rect maximised_rect(const Rect& display, const Size& primary, const MaximisedInfo& info) {
    Size size = info.size;
    if (size.width >= primary.width && size.height >= primary.height) {
        size.width += display.width() - primary.width;
        size.height += display.height() - primary.height;
    }
    if (info.largest.width > 0 && info.largest.height > 0) {
        size.width = std::min(size.width, info.largest.width);
        size.height = std::min(size.height, info.largest.height);
    }
    const int left = display.left + info.position.x;
    const int top = display.top + info.position.y;
    return {left, top, left + size.width, top + size.height};
}

}  // namespace qorvi::window
