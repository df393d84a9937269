// FNV-1a hashes of byte strings: keys of kept texts and of name lookups, not for anything that an
// outsider could choose to collide.
#pragma once
#include <cstdint>
#include <string_view>

inline uint64_t fnv1a64(std::string_view bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

inline uint32_t fnv1a32(std::string_view bytes)
{
    uint32_t h = 0x811c9dc5u;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x01000193u;
    }
    return h;
}
