#pragma once

namespace qorvi::window {

// What lies under a point of the program's page, as the page's style sheet lays it out: its own
// title bar (the two drag areas and the buttons, which reach 4 px below the right group), the
// 2 px rim around the frame, or the community frame's area, where the site is.
enum class PageArea { TitleBar, Rim, Frame };

// Coordinates and size in the page's CSS pixels (the view's pixels divided by its zoom level),
// from the page's top-left corner.
PageArea page_area_at(double x, double y, double width, double height);

}  // namespace qorvi::window
