/*
 * Turns PNG or JPEG bytes into OpenGL textures and remembers each name in g_made, so that
 * release_gl_textures can delete them together. Data is decoded to RGBA in memory first, and GL is
 * touched only once that has succeeded. Both functions need the context current on the calling
 * thread.
 */
#include "tools/sandbox/gl_textures.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include <GLFW/glfw3.h>
#include <png.h>

#include "tools/loader/jpeg_image.h"

namespace {

// Guards g_made only; decoding and upload run outside the lock.
std::mutex g_lock;
std::vector<GLuint> g_made;

// Larger than any image the add-on draws; keeps a forged header from asking for gigabytes.
constexpr uint32_t k_max_side = 4096;

bool decode_png(const void* data, size_t size, std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return false;
    // The first read step parses just the header, so the sides are checked before the buffer is
    // sized: at most 4096 x 4096 x 4 bytes, 64 MiB.
    if (image.width == 0 || image.height == 0 || image.width > k_max_side || image.height > k_max_side) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = image.width;
    height = image.height;
    return true;
}

} // namespace

void* make_gl_texture(const void* data, size_t size, uint32_t& w, uint32_t& h)
{
    // The loader may be asked from a thread without the context; such a record stays without image.
    if (!data || size == 0 || !glfwGetCurrentContext())
        return nullptr;
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
    if (looks_like_jpeg(data, size)) {
        if (!decode_jpeg_rgba(data, size, k_max_side, pixels, width, height))
            return nullptr;
    } else if (!decode_png(data, size, pixels, width, height)) {
        return nullptr;
    }
    // The binding is put back after the upload, so a caller in the middle of its own GL work keeps
    // its texture.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps; with only level 0 uploaded the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    w = width;
    h = height;
    std::lock_guard<std::mutex> lock(g_lock);
    g_made.push_back(texture);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(texture));
}

// Clearing the list makes a second call harmless, but ids handed out earlier are invalid from here
// on.
void release_gl_textures()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_made.empty())
        glDeleteTextures(static_cast<GLsizei>(g_made.size()), g_made.data());
    g_made.clear();
}
