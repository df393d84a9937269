// What a view drew into the window's draw list in one frame, from a vertex and an index on: the
// bytes a renderer reads. Kept texts must leave them exactly as a fresh draw makes them.
#pragma once
#include <imgui.h>

#include <cstring>
#include <vector>

#include "core/window_records.h"

struct DrawnBytes {
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;

    DrawnBytes(const ImDrawList* dl, int from_vertex, int from_index)
        : vertices(dl->VtxBuffer.Data + from_vertex, dl->VtxBuffer.Data + dl->VtxBuffer.Size),
          indices(dl->IdxBuffer.Data + from_index, dl->IdxBuffer.Data + dl->IdxBuffer.Size)
    {
    }
    bool operator==(const DrawnBytes& o) const
    {
        return vertices.size() == o.vertices.size() && indices == o.indices &&
               (vertices.empty() ||
                std::memcmp(vertices.data(), o.vertices.data(), vertices.size() * sizeof(ImDrawVert)) == 0);
    }
};

// One frame of a view: what it drew, and the bar fractions it left stored.
struct DrawnFrame {
    DrawnBytes bytes;
    BarAnimMap anim;
};

// The first frame in which two runs of the same frames drew or stored differently; -1 when none did.
inline long first_differing_frame(const std::vector<DrawnFrame>& a, const std::vector<DrawnFrame>& b)
{
    for (size_t f = 0; f < a.size() || f < b.size(); ++f)
        if (f >= a.size() || f >= b.size() || !(a[f].bytes == b[f].bytes) || a[f].anim != b[f].anim)
            return static_cast<long>(f);
    return -1;
}
