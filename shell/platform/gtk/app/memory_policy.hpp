#pragma once

#include <optional>
#include <string>

namespace qorvi::gtk {

// Window-sized buffers (page bitmaps, pictures) go back to the system as soon as they are freed.
// By default the C library raises its threshold for mapping blocks of their own after the first
// such block is freed; from then on they come from the heap and stay resident after use, so a
// run holds one window's worth more or less by chance. A fixed threshold keeps that off.
void return_large_blocks_when_freed();

// The same for the web engine's processes, which this process starts: sets the C library's
// variable for it unless the user set one. Returns the variable's name if it was set, so that
// programs the shell opens do not inherit it. Call before the first web context.
std::optional<std::string> prepare_engine_memory();

}  // namespace qorvi::gtk
