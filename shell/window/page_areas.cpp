#include "window/page_areas.hpp"

namespace qorvi::window {
namespace {

// From page/src/style.css.
constexpr double rim = 2;
constexpr double title_height = 56;
constexpr double left_share = 0.25;    // of the page's width, the left drag area
constexpr double right_width = 150;    // the right group, ending at the page's right edge
constexpr double buttons_width = 108;  // three of 36 px
constexpr double buttons_margin = 10;  // right of the last one
constexpr double buttons_height = 60;

}  // namespace

PageArea page_area_at(double x, double y, double width, double height) {
    const bool left_area = x < width * left_share && y < title_height;
    const bool right_group = x >= width - right_width && y < title_height;
    const double buttons_right = width - buttons_margin;
    const bool buttons =
        x >= buttons_right - buttons_width && x < buttons_right && y < buttons_height;
    if (x >= 0 && y >= 0 && (left_area || right_group || buttons)) {
        return PageArea::TitleBar;
    }
    if (x < rim || y < rim || x >= width - rim || y >= height - rim) {
        return PageArea::Rim;
    }
    return PageArea::Frame;
}

}  // namespace qorvi::window
