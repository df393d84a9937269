#include "platform/gpu_texture.h"

namespace platform {

// No Direct3D here: the sandbox host and the tests install a texture factory of their own.
void* create_rgba_texture(void*, const unsigned char*, int32_t, int32_t) { return nullptr; }
void release_rgba_texture(void*) {}

} // namespace platform
