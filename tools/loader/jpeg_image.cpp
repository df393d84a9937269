/*
 * Recognises a JPEG by its first bytes, finds its size and decodes it to rows of four bytes per
 * pixel. Both public calls test the signature first. The size comes from a walk over the marker
 * segments; where libjpeg is built in, a full decode without output must then succeed too, so a
 * damaged picture has no size. Without libjpeg the header alone decides the size and decoding
 * returns false.
 */
#include "tools/loader/jpeg_image.h"

#include <cstring>

#ifdef KESTRIX_HAVE_JPEG
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#endif

bool looks_like_jpeg(const void* data, size_t size)
{
    const auto* b = static_cast<const uint8_t*>(data);
    return b && size >= 4 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff;
}

// Walks the marker segments up to the first start-of-frame marker.
static bool frame_header_size(const uint8_t* b, size_t size, uint32_t& width, uint32_t& height)
{
    // The first two bytes are the start-of-image marker, which has no length.
    size_t i = 2;
    while (i + 4 <= size) {
        if (b[i] != 0xff)
            return false;
        const uint8_t marker = b[i + 1];
        // Moves on by one byte only, so FF FF C0 is read as the marker C0 on the next turn.
        if (marker == 0xff) { // fill byte
            ++i;
            continue;
        }
        const size_t length = (size_t(b[i + 2]) << 8) | b[i + 3];
        // The length counts its own two bytes but not the marker, hence the minimum of 2 and the
        // extra 2 in the bound.
        if (length < 2 || i + 2 + length > size)
            return false;
        // The three values left out lie in the same range but start no frame; C4, for one, holds
        // Huffman tables.
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            // With 7 or more and the bound above, i + 9 is at most size, so b[i + 8] is still
            // inside.
            if (length < 7)
                return false;
            height = (uint32_t(b[i + 5]) << 8) | b[i + 6];
            width = (uint32_t(b[i + 7]) << 8) | b[i + 8];
            return width != 0 && height != 0;
        }
        if (marker == 0xda || marker == 0xd9) // scan or end before any frame
            return false;
        i += 2 + length;
    }
    return false;
}

#ifdef KESTRIX_HAVE_JPEG

namespace {

struct ErrorJump {
    // Must stay the first member: libjpeg holds a pointer to it, which on_error casts back to the
    // whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void on_error(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

void no_message(j_common_ptr) {}

// Only C objects live in this frame, so the jump out of libjpeg skips no destructor; `rgba` belongs
// to the caller. Null `rgba`: decode and throw the rows away (a full check of the data).
bool decode(const uint8_t* data, size_t size, uint32_t max_side, std::vector<uint8_t>* rgba, uint32_t& width,
            uint32_t& height)
{
    jpeg_decompress_struct info;
    ErrorJump err;
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = on_error;
    err.base.output_message = no_message;
    // Set before the first libjpeg call that can fail, as on_error jumps here.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    // Checked before decompression starts, so an oversized picture costs no pixel memory.
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > max_side || info.image_height > max_side) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    const uint32_t w = info.output_width, h = info.output_height;
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, w * 3, 1);
    // Filling with 255 makes the picture opaque; the loop then copies three bytes per pixel and
    // leaves the fourth.
    if (rgba)
        rgba->assign(size_t(w) * h * 4, 255);
    while (info.output_scanline < h) {
        const uint32_t y = info.output_scanline;
        if (jpeg_read_scanlines(&info, row, 1) != 1)
            break;
        if (rgba)
            for (uint32_t x = 0; x < w; ++x)
                std::memcpy(rgba->data() + (size_t(y) * w + x) * 4, row[0] + x * 3, 3);
    }
    // A picture cut short only raises a warning in libjpeg (it pads the rest); count that as damage.
    const bool whole = info.output_scanline == h && err.base.num_warnings == 0;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (!whole)
        return false;
    width = w;
    height = h;
    return true;
}

} // namespace

#endif

bool jpeg_size(const void* data, size_t size, uint32_t& width, uint32_t& height)
{
    if (!looks_like_jpeg(data, size))
        return false;
    if (!frame_header_size(static_cast<const uint8_t*>(data), size, width, height))
        return false;
#ifdef KESTRIX_HAVE_JPEG
    // The limit of 65536 lies above the 65535 that a 16-bit size can state, so it turns nothing
    // away.
    return decode(static_cast<const uint8_t*>(data), size, 1u << 16, nullptr, width, height);
#else
    return true;
#endif
}

bool decode_jpeg_rgba(const void* data, size_t size, uint32_t max_side, std::vector<uint8_t>& rgba, uint32_t& width,
                      uint32_t& height)
{
    if (!looks_like_jpeg(data, size))
        return false;
#ifdef KESTRIX_HAVE_JPEG
    return decode(static_cast<const uint8_t*>(data), size, max_side, &rgba, width, height);
#else
    (void)max_side;
    (void)rgba;
    (void)width;
    (void)height;
    return false;
#endif
}
