#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qorvi::app {

namespace embedded {
// Generated at build time from the icon set.
extern const unsigned char window_icon_rgba[128 * 128 * 4];
// The tray image's pixels as one Brotli stream.
extern const unsigned char tray_icon_brotli[];
extern const std::size_t tray_icon_brotli_size;
}  // namespace embedded

// width × height pixels of 8-bit R, G, B, A, top row first, straight alpha.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

RgbaImage window_icon_image();
// Decoded from its stream: no pixels when the stream is corrupt.
RgbaImage tray_icon_image();

}  // namespace qorvi::app
