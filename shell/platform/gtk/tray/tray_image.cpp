#include "platform/gtk/tray/tray_image.hpp"

namespace qorvi::gtk {

bool is_complete(const app::RgbaImage& image) {
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == std::size_t{image.width} * image.height * 4;
}

GBytesPtr to_argb_network_order(const app::RgbaImage& image) {
    const std::size_t size = image.pixels.size();
    auto* out = static_cast<guint8*>(g_malloc(size));
    for (std::size_t i = 0; i + 3 < size; i += 4) {
        out[i] = image.pixels[i + 3];
        out[i + 1] = image.pixels[i];
        out[i + 2] = image.pixels[i + 1];
        out[i + 3] = image.pixels[i + 2];
    }
    return GBytesPtr(g_bytes_new_take(out, size));
}

ObjectPtr<GdkPixbuf> pixbuf_from_argb_network_order(GBytes* pixels, int width, int height) {
    gsize size = 0;
    const auto* argb = static_cast<const guint8*>(g_bytes_get_data(pixels, &size));
    if (width <= 0 || height <= 0 || size != gsize(width) * gsize(height) * 4) {
        return nullptr;
    }
    auto* rgba = static_cast<guint8*>(g_malloc(size));
    for (gsize i = 0; i + 3 < size; i += 4) {
        rgba[i] = argb[i + 1];
        rgba[i + 1] = argb[i + 2];
        rgba[i + 2] = argb[i + 3];
        rgba[i + 3] = argb[i];
    }
    return adopt(gdk_pixbuf_new_from_data(
        rgba, GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4,
        [](guchar* data, gpointer) { g_free(data); }, nullptr));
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
