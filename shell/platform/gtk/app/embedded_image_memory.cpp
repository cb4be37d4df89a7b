#include "platform/gtk/app/embedded_image_memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "app/embedded_images.hpp"

namespace qorvi::gtk {
namespace {

// Only whole pages inside the array: a page it shares with other data stays as it is.
void release(std::span<const unsigned char> data) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data.data());
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + data.size()) / page * page;
    if (end > first) {
        const auto whole = data.subspan(first - start, end - first);
        // Clean, never-written pages of a file mapping: dropping them loses nothing.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): madvise only names the range
        madvise(const_cast<unsigned char*>(whole.data()), whole.size(), MADV_DONTNEED);
    }
}

}  // namespace

void release_embedded_image_pages() {
    release(app::embedded::window_icon_rgba);
}

}  // namespace qorvi::gtk
