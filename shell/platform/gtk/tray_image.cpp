#include "platform/gtk/tray_image.hpp"

namespace qorvi::gtk {

bool is_complete(const app::RgbaImage& image) {
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == std::size_t{image.width} * image.height * 4;
}

std::vector<std::uint8_t> to_argb_network_order(const app::RgbaImage& image) {
    std::vector<std::uint8_t> out(image.pixels.size());
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        out[i] = image.pixels[i + 3];
        out[i + 1] = image.pixels[i];
        out[i + 2] = image.pixels[i + 1];
        out[i + 3] = image.pixels[i + 2];
    }
    return out;
}

ObjectPtr<GdkPixbuf> pixbuf_from_rgba(const app::RgbaImage& image) {
    if (!is_complete(image)) {
        return nullptr;
    }
    const GBytesPtr bytes(g_bytes_new(image.pixels.data(), image.pixels.size()));
    return adopt(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<int>(image.width * 4)));
}

}  // namespace qorvi::gtk
