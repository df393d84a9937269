// JPEG pictures in the test loader and the sandbox host, on the embedded fairy background.
#include <gtest/gtest.h>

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
