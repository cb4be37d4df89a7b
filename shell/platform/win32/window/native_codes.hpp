#pragma once

#include <windows.h>

#include "window/edge_hit_test.hpp"

namespace qorvi::win32 {

// The non-client hit code that starts the system's resize from an edge or corner; HTNOWHERE for
// the rest, which starts nothing.
UINT hit_code(window::HitResult result);

// The system cursor shown over an edge or corner.
LPCWSTR cursor_resource(window::ResizeCursor cursor);

}  // namespace qorvi::win32
