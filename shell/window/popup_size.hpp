#pragma once

#include "window/geometry.hpp"

namespace qorvi::window {

// The size a window opened by a page gets: what the page asked for, or a default where it asked
// for nothing (zero or less), kept between a least side, so the window stays usable, and the
// work area it opens in, so it never reaches off screen. A work area smaller than the least side
// does not shrink the window below it.
inline constexpr Size default_popup_size{960, 720};
inline constexpr int least_popup_side = 200;

Size popup_size(Size asked, Size work_area);

}  // namespace qorvi::window
