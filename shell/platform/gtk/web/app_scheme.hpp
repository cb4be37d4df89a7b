#pragma once

namespace qorvi::gtk {

// Origin of the page on Linux: the engine cannot intercept https, so the page has a scheme of
// its own, registered as secure.
inline constexpr const char* app_scheme = "qorvi";
inline constexpr const char* app_origin = "qorvi://localhost";

}  // namespace qorvi::gtk
