// Textures of the embedded images.
//
// [SECTION] Texture cache
// [SECTION] Lookup
#include "uikit/image_table.h"

#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "core/addon_state.h"

// [SECTION] Texture cache

// Render thread only. Entries are never removed while loaded: the records belong to the loader and
// stay valid until it unloads the add-on.
static std::map<std::string, LoaderTexture*, std::less<>>& image_texture_cache()
{
    // Created on the first call. The transparent std::less<> lets find() take a string_view, so a
    // lookup by C string builds no temporary std::string.
    static std::map<std::string, LoaderTexture*, std::less<>> cache;
    return cache;
}

void clear_image_texture_cache() { image_texture_cache().clear(); }

static bool texture_ready(const LoaderTexture* t) { return t && t->resource; }

// [SECTION] Lookup

LoaderTexture* get_image_texture(const ImageTableEntry* table, size_t count, const char* prefix, const char* name)
{
    // Prefix "a" and name "b" give "QEL_IC_a_b". A null part counts as empty, so a null prefix
    // gives "QEL_IC__b".
    std::string id = "QEL_IC_";
    id += prefix ? prefix : "";
    id += '_';
    id += name ? name : "";
    auto& cache = image_texture_cache();
    // An entry without a resource falls through, so the loader is asked again on a later call.
    if (auto it = cache.find(id); it != cache.end() && texture_ready(it->second))
        return it->second;
    if (!table || count == 0 || !name)
        return nullptr;
    // Lengths are compared first, so memcmp stays inside both strings.
    const size_t name_len = std::strlen(name);
    const ImageTableEntry* row = nullptr;
    for (size_t i = 0; i < count; ++i)
        if (table[i].name && std::strlen(table[i].name) == name_len &&
            std::memcmp(table[i].name, name, name_len) == 0) {
            row = &table[i];
            break;
        }
    if (!row || !g_loader_api || !g_loader_api->texture_get_or_create_from_memory)
        return nullptr;
    LoaderTexture* t = g_loader_api->texture_get_or_create_from_memory(id.c_str(), row->data, size_t(row->size));
    // Stored even when null or not ready yet. The texture_ready test at lookup ignores such an
    // entry, and the next request overwrites it.
    cache[id] = t;
    return texture_ready(t) && t->width != 0 ? t : nullptr;
}

LoaderTexture* get_embedded_texture(const char* id, const unsigned char* data, uint64_t size)
{
    // Checked before the lookup, because a string_view must not be built from a null pointer.
    if (!id || !data || size == 0)
        return nullptr;
    auto& cache = image_texture_cache();
    if (auto it = cache.find(std::string_view(id)); it != cache.end() && texture_ready(it->second))
        return it->second;
    if (!g_loader_api || !g_loader_api->texture_get_or_create_from_memory)
        return nullptr;
    LoaderTexture* t = g_loader_api->texture_get_or_create_from_memory(id, data, size_t(size));
    cache[id] = t;
    // Null also means "not ready yet", so a caller can ask again in a later frame.
    return texture_ready(t) && t->width != 0 && t->height != 0 ? t : nullptr;
}
