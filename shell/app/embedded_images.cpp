#include "app/embedded_images.hpp"

#include <iterator>
#include <span>

#include "store/asset_table.hpp"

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
    constexpr std::uint32_t side = 512;
    const std::span<const std::uint8_t> stream(&embedded::tray_icon_brotli[0],
                                               embedded::tray_icon_brotli_size);
    const auto pixels = store::brotli_decode(stream, std::size_t{side} * side * 4);
    if (!pixels) {
        return {};
    }
    return RgbaImage{side, side, std::vector<std::uint8_t>(pixels->begin(), pixels->end())};
}

}  // namespace qorvi::app
