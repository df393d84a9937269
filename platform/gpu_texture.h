// A texture from RGBA pixels for the loader's renderer: on Windows on the device of the loader's
// Direct3D 11 swap chain; elsewhere through the host's own functions (the sandbox host's OpenGL).
#pragma once
#include <cstdint>

namespace platform {

// Outside Windows there is no swap chain: a host that draws (the sandbox) puts a pointer to this
// table in the loader's swap-chain field instead. Tests leave it null.
struct HostTextureFunctions {
    void* (*create)(const unsigned char* rgba, int32_t width, int32_t height);
    void (*release)(void* texture);
};

// The new texture's ImGui id (a shader-resource view of an R8G8B8A8 texture with 1 mip level in
// Direct3D 11), null when there is no swap chain or device, or creation fails.
void* create_rgba_texture(void* swap_chain, const unsigned char* rgba, int32_t width, int32_t height);
void release_rgba_texture(void* swap_chain, void* texture);

} // namespace platform
