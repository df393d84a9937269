// The screenshot of the hosts (qel-sandbox, qel-viewshot): the back buffer (or the offscreen
// framebuffer's colour buffer) read after the frame's draw and before the swap, written as a PNG. Header-only: both hosts are single programs
// built with the windowed backends, the shared tool library is not.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>

#include "tools/sandbox/png_writer.h"

// `w` x `h` pixels of the back buffer; OpenGL's rows run bottom-up, the PNG's top-down, and the
// picture is made opaque (the clear colour's alpha is not the picture's).
inline bool save_gl_screenshot(int w, int h, const std::string& path, GLenum buffer = GL_BACK)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4), flipped(pixels.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(buffer);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (int y = 0; y < h; ++y)
        std::memcpy(&flipped[static_cast<size_t>(y) * w * 4], &pixels[static_cast<size_t>(h - 1 - y) * w * 4],
                    static_cast<size_t>(w) * 4);
    for (size_t i = 3; i < flipped.size(); i += 4)
        flipped[i] = 255;
    return write_png_rgba(path, flipped.data(), w, h);
}
