#include "platform/win32/window/icon_image.hpp"

#include <cstdint>
#include <vector>

namespace qorvi::win32 {

Outcome<UniqueIcon> icon_from(const app::RgbaImage& image) {
    const auto width = static_cast<LONG>(image.width);
    const auto height = static_cast<LONG>(image.height);
    if (width <= 0 || height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(width) * height * 4) {
        return Failure{"the icon image has no pixels of its stated size"};
    }
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = width;
    header.bV5Height = -height;  // negative: rows top to bottom, as the image keeps them
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;

    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    UniqueBitmap colour(CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header),
                                         DIB_RGB_COLORS, &bits, nullptr, 0));
    ReleaseDC(nullptr, screen);
    if (!colour || bits == nullptr) {
        return Failure{"no bitmap for the icon image"};
    }
    auto* out = static_cast<std::uint8_t*>(bits);
    const std::uint8_t* in = image.pixels.data();
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        out[i + 0] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i + 0];
        out[i + 3] = in[i + 3];
    }
    GdiFlush();
    // Where the system draws without alpha blending, the mask keeps the clear pixels clear.
    const std::size_t stride = ((static_cast<std::size_t>(width) + 15) / 16) * 2;
    std::vector<std::uint8_t> mask_bits(stride * static_cast<std::size_t>(height), 0);
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            if (in[(static_cast<std::size_t>(y) * width + x) * 4 + 3] == 0) {
                mask_bits[static_cast<std::size_t>(y) * stride + x / 8] |=
                    static_cast<std::uint8_t>(0x80U >> (x % 8));
            }
        }
    }
    UniqueBitmap mask(CreateBitmap(width, height, 1, 1, mask_bits.data()));
    if (!mask) {
        return Failure{"no mask for the icon image"};
    }
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = static_cast<HBITMAP>(colour.get());
    info.hbmMask = static_cast<HBITMAP>(mask.get());
    UniqueIcon icon(CreateIconIndirect(&info));
    if (!icon) {
        return Failure{"the icon cannot be made from its image"};
    }
    return icon;
}

}  // namespace qorvi::win32
