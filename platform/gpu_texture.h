// A texture from RGBA pixels on the device of the loader's Direct3D 11 swap chain (Windows only).
#pragma once
#include <cstdint>

namespace platform {

// The shader-resource view of a new R8G8B8A8 texture (1 mip level, immutable use by the GPU), null
// when there is no swap chain or device, or creation fails. Always null where there is no Direct3D 11.
void* create_rgba_texture(void* swap_chain, const unsigned char* rgba, int32_t width, int32_t height);
void release_rgba_texture(void* view);

} // namespace platform
