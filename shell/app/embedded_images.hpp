#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qorvi::app {

namespace embedded {
// Generated at build time from the icon set.
extern const unsigned char window_icon_rgba[128 * 128 * 4];
// Runs of equal pixels, each a count (1-255) and then R, G, B, A: the raw 512 × 512 image would
// be half of the Windows executable.
extern const std::size_t tray_icon_runs_size;
extern const unsigned char tray_icon_runs[];
}  // namespace embedded

// width × height pixels of 8-bit R, G, B, A, top row first, straight alpha.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

RgbaImage window_icon_image();
RgbaImage tray_icon_image();

}  // namespace qorvi::app
