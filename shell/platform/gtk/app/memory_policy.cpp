#include "platform/gtk/app/memory_policy.hpp"

#include <malloc.h>

#include "platform/gtk/web/engine_variable.hpp"

namespace qorvi::gtk {
namespace {

// The C library's own default threshold, now fixed.
constexpr int large_block = 128 * 1024;

}  // namespace

void return_large_blocks_when_freed() {
    mallopt(M_MMAP_THRESHOLD, large_block);
}

std::optional<std::string> prepare_engine_memory() {
    return set_for_engine("GLIBC_TUNABLES",
                          "glibc.malloc.mmap_threshold=" + std::to_string(large_block));
}

}  // namespace qorvi::gtk
