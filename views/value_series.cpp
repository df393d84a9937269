// [SECTION] Value series
#include "views/value_series.h"

#include <algorithm>
#include <cmath>

// [SECTION] Value series

void thin_series_points(const ImVec2* points, int count, std::vector<ImVec2>& out)
{
    out.clear();
    if (!points || count <= 0)
        return;
    float lo = points[0].x, hi = points[0].x;
    for (int i = 1; i < count; ++i) {
        lo = std::min(lo, points[i].x);
        hi = std::max(hi, points[i].x);
    }
    if (static_cast<double>(count) <= 2.0 * (static_cast<double>(hi) - lo + 1)) {
        out.assign(points, points + count);
        return;
    }
    int i = 0;
    while (i < count) {
        // One run: the points that fall into the same whole pixel column.
        const float column = std::floor(points[i].x);
        int end = i + 1;
        while (end < count && std::floor(points[end].x) == column)
            ++end;
        int low = i, high = i;
        for (int j = i + 1; j < end; ++j) {
            if (points[j].y < points[low].y)
                low = j;
            if (points[j].y > points[high].y)
                high = j;
        }
        int keep[4] = {i, std::min(low, high), std::max(low, high), end - 1};
        for (int k = 0; k < 4; ++k)
            if (k == 0 || keep[k] != keep[k - 1])
                out.push_back(points[keep[k]]);
        i = end;
    }
}

void draw_series_polyline(ImDrawList* draw_list, const ImVec2* points, int count, ImU32 colour, float thickness)
{
    if (!draw_list || count < 2)
        return;
    static std::vector<ImVec2> thinned; // render thread only; reused from frame to frame
    thin_series_points(points, count, thinned);
    const int n = static_cast<int>(thinned.size());
    // Pieces share their end points, so the line runs on without a gap.
    for (int start = 0; start < n - 1; start += k_series_points_per_call - 1) {
        const int len = std::min(k_series_points_per_call, n - start);
        draw_list->AddPolyline(thinned.data() + start, len, colour, 0, thickness);
    }
}
