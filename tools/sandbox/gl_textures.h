// Real OpenGL textures for the loader's texture calls in the windowed sandbox host, so its screenshots
// show the images users see. PNG and JPEG data (what the add-on hands over); anything else gives no
// texture.
#pragma once
#include <cstddef>
#include <cstdint>

// Decodes the PNG or JPEG and uploads it as an RGBA texture on the current OpenGL context; returns the
// texture name as ImGui's texture id, or null (no context, neither PNG nor JPEG, a broken one). Fills w and h.
void* make_gl_texture(const void* data, size_t size, uint32_t& w, uint32_t& h);
// Deletes every texture made so far; call while the context is still current.
void release_gl_textures();
