#include "app/embedded_images.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qorvi::app {
namespace {

struct Pixel {
    std::uint8_t r, g, b, a;
};

Pixel at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}

// The icon set's own files, read here without the build's generator: the window icon is the
// Windows icon's only image (a 32-bit BMP, rows bottom up, B G R A); the tray icon is the tray
// picture, whose PNG header gives its size.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t little_endian(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | (b.at(at + 1) << 8U) | (b.at(at + 2) << 16U) | (b.at(at + 3) << 24U);
}

std::uint32_t big_endian(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (b.at(at) << 24U) | (b.at(at + 1) << 16U) | (b.at(at + 2) << 8U) | b.at(at + 3);
}

RgbaImage image_in_icon_file(const std::string& path) {
    const auto ico = read_file(path);
    const std::uint32_t bmp = little_endian(ico, 6 + 12);  // the only directory entry's offset
    RgbaImage image{little_endian(ico, bmp + 4), little_endian(ico, bmp + 8) / 2, {}};
    const std::size_t stride = std::size_t{image.width} * 4;
    for (std::uint32_t y = image.height; y-- > 0;) {
        for (std::size_t x = 0; x < stride; x += 4) {
            const std::size_t i = bmp + 40 + y * stride + x;
            const std::uint8_t alpha = ico.at(i + 3);
            // Colour under alpha 0 is invisible; the program keeps it as 0, 0, 0, 0.
            for (const std::size_t c : {i + 2, i + 1, i}) {
                image.pixels.push_back(alpha == 0 ? 0 : ico.at(c));
            }
            image.pixels.push_back(alpha);
        }
    }
    return image;
}

TEST(EmbeddedImages, AreTheIconSetsPictures) {
    const RgbaImage window = window_icon_image();
    const RgbaImage from_ico = image_in_icon_file(QORVI_ICONS_DIR "/icon.ico");
    ASSERT_EQ(from_ico.width, 128U);  // what the window and the executable's icon are drawn at
    EXPECT_EQ(window.width, from_ico.width);
    EXPECT_EQ(window.height, from_ico.height);
    EXPECT_TRUE(window.pixels == from_ico.pixels) << "window icon differs from icons/icon.ico";

    const auto png = read_file(QORVI_ICONS_DIR "/icon.png");
    const RgbaImage tray = tray_icon_image();
    EXPECT_EQ(tray.width, big_endian(png, 16));
    EXPECT_EQ(tray.height, big_endian(png, 20));
    EXPECT_EQ(tray.width, 512U);
    EXPECT_EQ(tray.pixels.size(), std::size_t{tray.width} * tray.height * 4);
}

// Rounded corners: transparent outside, stored as 0,0,0,0; an anti-aliased rim with partial alpha;
// an opaque face that runs from warm at the top left to violet at the bottom right.
TEST(EmbeddedImages, RoundedGradientSquareWithStraightAlpha) {
    for (const RgbaImage& image : {window_icon_image(), tray_icon_image()}) {
        const std::uint32_t n = image.width;
        for (const auto& [x, y] : {std::pair{0U, 0U}, {n - 1, 0U}, {0U, n - 1}, {n - 1, n - 1}}) {
            const Pixel p = at(image, x, y);
            EXPECT_EQ(p.r | p.g | p.b | p.a, 0) << n << " corner " << x << "," << y;
        }
        std::size_t partial = 0;
        std::size_t transparent_with_colour = 0;
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            const std::uint8_t alpha = image.pixels[i + 3];
            partial += alpha > 0 && alpha < 255 ? 1 : 0;
            if (alpha == 0 && (image.pixels[i] | image.pixels[i + 1] | image.pixels[i + 2]) != 0) {
                ++transparent_with_colour;
            }
        }
        EXPECT_GT(partial, n / 2) << n;
        EXPECT_EQ(transparent_with_colour, 0U) << n;

        const Pixel top_left = at(image, n / 8, n / 8);
        const Pixel bottom_right = at(image, n - 1 - n / 8, n - 1 - n / 8);
        EXPECT_EQ(top_left.a, 255);
        EXPECT_EQ(bottom_right.a, 255);
        EXPECT_GT(top_left.r, 200);                 // orange
        EXPECT_GT(bottom_right.b, bottom_right.r);  // violet
        // The middle of each edge lies on the face, not on a rounded corner.
        EXPECT_EQ(at(image, n / 2, 0).a, 255) << n;
        EXPECT_EQ(at(image, 0, n / 2).a, 255) << n;
    }
}

TEST(EmbeddedImages, CornerRadiusFollowsTheSize) {
    // Along the top row, the first opaque pixel lies about one radius in: a fifth of the side
    // at 128, a tenth at 512. A radius of r leaves about 0.29 r transparent on the diagonal,
    // so the top row becomes opaque near r.
    const auto first_opaque = [](const RgbaImage& image) {
        std::uint32_t x = 0;
        while (x < image.width && at(image, x, 0).a != 255) {
            ++x;
        }
        return static_cast<double>(x) / image.width;
    };
    EXPECT_NEAR(first_opaque(window_icon_image()), 0.2, 0.06);
    EXPECT_NEAR(first_opaque(tray_icon_image()), 0.1, 0.04);
}

}  // namespace
}  // namespace qorvi::app
