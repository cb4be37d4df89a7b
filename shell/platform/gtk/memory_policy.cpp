#include "platform/gtk/memory_policy.hpp"

#include <glib.h>
#include <malloc.h>

namespace qorvi::gtk {
namespace {

// The C library's own default threshold, now fixed.
constexpr int large_block = 128 * 1024;
constexpr const char* tunables = "GLIBC_TUNABLES";

}  // namespace

void return_large_blocks_when_freed() {
    mallopt(M_MMAP_THRESHOLD, large_block);
}

std::optional<std::string> prepare_engine_memory() {
    if (g_getenv(tunables) != nullptr) {
        return std::nullopt;
    }
    g_setenv(tunables, ("glibc.malloc.mmap_threshold=" + std::to_string(large_block)).c_str(),
             TRUE);
    return tunables;
}

}  // namespace qorvi::gtk
