// JPEG pictures in the test loader and the sandbox host, on the embedded fairy background.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/loader/jpeg_image.h"
#include "uikit/image_table.h"

TEST(JpegImage, EmbeddedBackgroundHasItsSizeAndPixels)
{
    const unsigned char* data = k_fairy_background_jpg;
    const size_t size = k_fairy_background_jpg_size;
    ASSERT_TRUE(looks_like_jpeg(data, size));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(jpeg_size(data, size, w, h));
    EXPECT_EQ(w, 384u);
    EXPECT_EQ(h, 288u);
    EXPECT_LT(size, 37094u) << "smaller than the picture it stands in for";
#ifdef KESTRIX_HAVE_JPEG
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(decode_jpeg_rgba(data, size, 4096, rgba, w, h));
    ASSERT_EQ(rgba.size(), size_t(384) * 288 * 4);
    // A violet sky at the top, opaque everywhere.
    const uint8_t* top = rgba.data() + (4 * 384 + 20) * 4;
    EXPECT_GT(top[2], top[1]) << "more blue than green";
    EXPECT_GT(top[0], top[1]) << "more red than green";
    EXPECT_EQ(top[3], 255);
    EXPECT_FALSE(decode_jpeg_rgba(data, size, 300, rgba, w, h)) << "a side above the limit";
#endif
}

#ifdef KESTRIX_HAVE_JPEG
// The table of the background's darkest and lightest colours holds every pixel of the picture as
// decoded: none of a block is darker than its darkest or lighter than its lightest.
TEST(JpegImage, BackgroundBlocksHoldEveryDecodedPixel)
{
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(decode_jpeg_rgba(k_fairy_background_jpg, k_fairy_background_jpg_size, 4096, rgba, w, h));
    ASSERT_EQ(w, uint32_t(k_fairy_background_width));
    ASSERT_EQ(h, uint32_t(k_fairy_background_height));
    auto luminance = [](uint32_t r, uint32_t g, uint32_t b) {
        auto channel = [](uint32_t v) {
            const double c = double(v) / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    };
    auto of = [&](uint32_t c) { return luminance(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); };
    int outside = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = rgba.data() + 4 * (size_t(y) * w + x);
            const double l = luminance(p[0], p[1], p[2]);
            const int block = int(y) / k_fairy_background_block * k_fairy_background_columns +
                              int(x) / k_fairy_background_block;
            if (l < of(k_fairy_background_darkest[block]) || l > of(k_fairy_background_lightest[block]))
                ++outside;
        }
    EXPECT_EQ(outside, 0) << "pixels outside their block's darkest and lightest";
}
#endif

TEST(JpegImage, BrokenOrForeignDataGivesNoPicture)
{
    const std::vector<uint8_t> whole(k_fairy_background_jpg, k_fairy_background_jpg + k_fairy_background_jpg_size);
    uint32_t w = 0, h = 0;
    // Cut inside the marker segments, before the frame header.
    EXPECT_FALSE(jpeg_size(whole.data(), 100, w, h));
    EXPECT_FALSE(jpeg_size(whole.data(), 3, w, h));
    const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    EXPECT_FALSE(looks_like_jpeg(png, sizeof png));
    EXPECT_FALSE(jpeg_size(png, sizeof png, w, h));
    EXPECT_FALSE(jpeg_size(nullptr, 0, w, h));
    // A length running past the end.
    std::vector<uint8_t> forged = {0xff, 0xd8, 0xff, 0xe0, 0xff, 0xf0, 0x00};
    EXPECT_FALSE(jpeg_size(forged.data(), forged.size(), w, h));
#ifdef KESTRIX_HAVE_JPEG
    // Cut inside the picture data: the header reads, the decode does not.
    std::vector<uint8_t> rgba;
    EXPECT_FALSE(decode_jpeg_rgba(whole.data(), whole.size() / 2, 4096, rgba, w, h));
    EXPECT_FALSE(jpeg_size(whole.data(), whole.size() / 2, w, h));
#endif
}
