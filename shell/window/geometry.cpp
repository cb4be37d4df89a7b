#include "window/geometry.hpp"

#include <cmath>

namespace qorvi::window {

Point centre_position(const Rect& display, const Size& window) {
    return {display.left + (display.width() - window.width) / 2,
            display.top + (display.height() - window.height) / 2};
}

int to_physical(double logical, double scale) {
    return static_cast<int>(std::lround(logical * scale));
}

}  // namespace qorvi::window
