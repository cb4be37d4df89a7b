#pragma once

#include <string_view>

#include "common/address.hpp"

namespace qorvi::win32 {

// The origin the page is served under on Windows: https on a name only this machine answers.
inline constexpr const char* app_origin = "https://qorvi.localhost";

// The page's origin, parsed where it is needed rather than kept in a function's static: a
// guarded static would bring the C++ library's thread-safe initialisation (and its condition
// variables) into the program for this alone.
Address app_origin_address();

// Whether a document address is of the page's origin; web messages from anywhere else are dropped.
bool is_app_document(std::string_view address);

}  // namespace qorvi::win32
