#pragma once

namespace qorvi::web {

// The view's zoom moves through the steps users know from the Windows runtime's browser, 25 % to
// 500 %; a level between two steps moves to the next one in the asked direction.
double zoom_in(double level);
double zoom_out(double level);
inline constexpr double zoom_reset = 1.0;

}  // namespace qorvi::web
