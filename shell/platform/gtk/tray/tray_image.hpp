#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "app/embedded_images.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"

namespace qorvi::gtk {

// True when the pixel buffer holds exactly width × height RGBA pixels.
bool is_complete(const app::RgbaImage& image);

// The same pixels as 32-bit ARGB words, most significant byte first: the layout tray hosts read
// from an item's icon over the session bus.
GBytesPtr to_argb_network_order(const app::RgbaImage& image);

// Back from that layout to a pixbuf of its own; empty unless the bytes hold width × height pixels.
ObjectPtr<GdkPixbuf> pixbuf_from_argb_network_order(GBytes* pixels, int width, int height);

// A pixbuf with its own copy of the pixels; empty if the image cannot be used.
ObjectPtr<GdkPixbuf> pixbuf_from_rgba(const app::RgbaImage& image);

}  // namespace qorvi::gtk
