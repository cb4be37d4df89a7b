#include "app/embedded_images.hpp"

#include <iterator>
#include <span>

namespace qorvi::app {
namespace {

template <std::size_t N>
RgbaImage copy_image(const unsigned char (&data)[N], std::uint32_t side) {
    static_assert(N % 4 == 0);
    return RgbaImage{side, side, std::vector<std::uint8_t>(std::begin(data), std::end(data))};
}

RgbaImage expand_runs(std::span<const unsigned char> runs, std::uint32_t side) {
    RgbaImage image{side, side, {}};
    image.pixels.reserve(std::size_t{side} * side * 4);
    for (std::size_t i = 0; i + 5 <= runs.size(); i += 5) {
        const auto pixel = runs.subspan(i + 1, 4);
        for (unsigned n = 0; n < runs[i]; ++n) {
            image.pixels.insert(image.pixels.end(), pixel.begin(), pixel.end());
        }
    }
    return image;
}

}  // namespace

RgbaImage window_icon_image() {
    return copy_image(embedded::window_icon_rgba, 128);
}
RgbaImage tray_icon_image() {
    return expand_runs({&embedded::tray_icon_runs[0], embedded::tray_icon_runs_size}, 512);
}

}  // namespace qorvi::app
