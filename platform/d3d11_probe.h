// A Direct3D 11 device and swap chain of our own on a hidden window, for checking the font textures
// without the loader (the texture test under Wine). Windows only: elsewhere there is no Direct3D.
#pragma once
#include <cstdint>

namespace platform {

#if defined(_WIN32)

// Null when no device can be had: Wine without a display has none. d3d11.dll is loaded at run time,
// so nothing that links the platform layer imports it.
struct D3D11Probe;
D3D11Probe* create_d3d11_probe();
void destroy_d3d11_probe(D3D11Probe* probe);
// The probe's swap chain (an IDXGISwapChain), as the loader hands its own to the add-on.
void* probe_swap_chain(D3D11Probe* probe);

// What a texture of create_rgba_texture is, read back from its shader-resource view.
struct RgbaTextureFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mip_levels = 0;     // of the view
    bool rgba8_unorm = false;    // the view's format and the texture's
    bool texture_2d_view = false;
    bool default_usage = false;
    bool shader_resource_only = false; // bound as a shader resource and nothing else, no CPU access
};
// False when the view is null or names no 2D texture.
bool describe_rgba_texture(void* view, RgbaTextureFacts& facts);

#endif

} // namespace platform
