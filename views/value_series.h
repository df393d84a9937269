// Long value series drawn as polylines: thinned to the pixel columns they cover and split into
// pieces that stay within ImGui's 16-bit vertex indices. The value views and the player window's
// DPS curve draw their series through these.
//
// [SECTION] Value series
#pragma once
#include <vector>

#include <imgui.h>

// [SECTION] Value series
// A long fight's per-second series has a point per second: a 4-hour fight has 14,400. ImGui's 16-bit
// indices cannot address one polyline of more than 65,536 vertices (an anti-aliased thick line costs
// 4 per point), and drawing far more points than pixels costs time for nothing. So a series is thinned
// to the lowest and highest point of every pixel column (its outline stays) and drawn in pieces of
// at most k_series_points_per_call points that share their end points.

inline constexpr int k_series_points_per_call = 8192; // 32,768 vertices at 4 per point
inline constexpr int k_series_max_vertices_per_point = 4;

// Keeps, for every run of points within the same whole pixel column, its first, lowest, highest and
// last point (in their order); series with no more points than 2 per pixel of their width stay whole.
// `out` is cleared first.
void thin_series_points(const ImVec2* points, int count, std::vector<ImVec2>& out);
// An open polyline through the points, thinned and split as above.
void draw_series_polyline(ImDrawList* draw_list, const ImVec2* points, int count, ImU32 colour, float thickness);
