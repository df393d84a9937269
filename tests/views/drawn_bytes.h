// What a view drew into the window's draw list in one frame, from a vertex and an index on: the
// bytes a renderer reads. Kept texts must leave them exactly as a fresh draw makes them.
#pragma once
#include <imgui.h>

#include <cstring>
#include <vector>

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
