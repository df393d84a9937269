/*
 * Casts the swap-chain pointer to the host's function table and forwards the call, or does nothing
 * when the table or the entry is null.
 */
#include "platform/gpu_texture.h"

namespace platform {

void* create_rgba_texture(void* swap_chain, const unsigned char* rgba, int32_t width, int32_t height)
{
    const auto* host = static_cast<const HostTextureFunctions*>(swap_chain);
    // Empty or negative sizes never reach the host.
    if (!host || !host->create || !rgba || width <= 0 || height <= 0)
        return nullptr;
    return host->create(rgba, width, height);
}

void release_rgba_texture(void* swap_chain, void* texture)
{
    const auto* host = static_cast<const HostTextureFunctions*>(swap_chain);
    if (host && host->release && texture)
        host->release(texture);
}

} // namespace platform
