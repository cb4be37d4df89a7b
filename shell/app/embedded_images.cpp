#include "app/embedded_images.hpp"

#include <iterator>

namespace qorvi::app {
namespace {

template <std::size_t N>
RgbaImage copy_image(const unsigned char (&data)[N], std::uint32_t side) {
    static_assert(N % 4 == 0);
    return RgbaImage{side, side, std::vector<std::uint8_t>(std::begin(data), std::end(data))};
}

}  // namespace

RgbaImage window_icon_image() {
    return copy_image(embedded::window_icon_rgba, 128);
}
RgbaImage tray_icon_image() {
    return copy_image(embedded::tray_icon_rgba, 512);
}

}  // namespace qorvi::app
