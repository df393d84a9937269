// A small PNG writer (stored deflate blocks) for the sandbox's screenshots.
#pragma once
#include <cstdint>
#include <string>

// rgba: width*height*4 bytes, top row first.
bool write_png_rgba(const std::string& path, const uint8_t* rgba, int width, int height);
