// JPEG pictures for the test loader and the sandbox host: the size from the frame header, and the
// pixels through libjpeg where the build has it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// True for data that starts like a JPEG file (FF D8 FF).
bool looks_like_jpeg(const void* data, size_t size);
// Width and height of a JPEG. With libjpeg the whole picture is decoded, so a damaged one gives
// false; without it only the frame header is read.
bool jpeg_size(const void* data, size_t size, uint32_t& width, uint32_t& height);
// The pixels as RGBA rows (false without libjpeg, for a damaged picture, or one with a side above
// `max_side`).
bool decode_jpeg_rgba(const void* data, size_t size, uint32_t max_side, std::vector<uint8_t>& rgba, uint32_t& width,
                      uint32_t& height);
