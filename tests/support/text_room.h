// Whether the texts of a draw list keep to their room, read back from the glyph quads as a user
// sees the screen: two texts collide when glyphs of different runs (see drawn_text.h) cover the
// same pixels inside their clip rectangles. The shadow and outline copies of a text (the same text
// again within a pixel and a half) are no collision, nor are the parts of a text drawn in two shades.
#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/drawn_text.h"

namespace text_room {

struct Glyph {
    ImVec2 min, max; // inside the clip rectangle
    unsigned codepoint;
    const ImFontGlyph* font_glyph;
    size_t run;
};

struct DrawnRuns {
    std::vector<Glyph> glyphs;
    std::vector<std::string> texts; // by run index
};

// Every glyph of `dl` that its clip rectangle leaves visible, with the run it belongs to. Runs are
// split as drawn_text::runs splits them.
inline DrawnRuns glyphs_of(const ImDrawList* dl)
{
    const auto atlas = drawn_text::atlas_glyphs();
    DrawnRuns out;
    bool open = false;
    float baseline = 0, origin = 0;
    ImU32 colour = 0;
    for (const ImDrawCmd& cmd : dl->CmdBuffer) {
        open = false;
        const ImVec4 clip = cmd.ClipRect;
        unsigned k = 0;
        while (k + 3 <= cmd.ElemCount) {
            const ImDrawIdx* idx = dl->IdxBuffer.Data + cmd.IdxOffset + k;
            const bool quad = k + 6 <= cmd.ElemCount && idx[1] == idx[0] + 1 && idx[2] == idx[0] + 2 &&
                              idx[3] == idx[0] && idx[4] == idx[0] + 2 && idx[5] == idx[0] + 3;
            if (!quad) {
                open = false;
                k += 3;
                continue;
            }
            k += 6;
            const ImDrawVert* v = dl->VtxBuffer.Data + cmd.VtxOffset + idx[0];
            const auto found = atlas.find(std::make_tuple(v[0].uv.x, v[0].uv.y, v[2].uv.x, v[2].uv.y));
            if (found == atlas.end()) {
                open = false;
                continue;
            }
            const ImFontGlyph& g = *found->second.glyph;
            const float scale = (v[2].pos.x - v[0].pos.x) / (g.X1 - g.X0);
            const float b = v[0].pos.y - g.Y0 * scale;
            const float o = v[0].pos.x - g.X0 * scale;
            if (!open || v[0].col != colour || std::abs(b - baseline) > 0.05f || o <= origin) {
                out.texts.emplace_back();
                open = true;
            }
            colour = v[0].col;
            baseline = b;
            origin = o;
            drawn_text::append_utf8(out.texts.back(), found->second.codepoint);
            Glyph glyph{ImVec2(std::max(v[0].pos.x, clip.x), std::max(v[0].pos.y, clip.y)),
                        ImVec2(std::min(v[2].pos.x, clip.z), std::min(v[2].pos.y, clip.w)), found->second.codepoint,
                        &g, out.texts.size() - 1};
            if (glyph.max.x > glyph.min.x && glyph.max.y > glyph.min.y)
                out.glyphs.push_back(glyph);
        }
    }
    return out;
}

// The pairs of texts of `dl` that draw over each other, as "first / second".
inline std::vector<std::string> collisions(const ImDrawList* dl)
{
    const DrawnRuns d = glyphs_of(dl);
    // A text and its effect copies form one group: the same text, its first glyph within a pixel and a half.
    std::vector<ImVec2> first(d.texts.size(), ImVec2(-1e9f, -1e9f));
    for (const Glyph& g : d.glyphs)
        if (first[g.run].x == -1e9f)
            first[g.run] = g.min;
    std::vector<size_t> group(d.texts.size());
    for (size_t r = 0; r < d.texts.size(); ++r) {
        group[r] = r;
        for (size_t q = 0; q < r; ++q)
            if (d.texts[q] == d.texts[r] && std::abs(first[q].x - first[r].x) <= 1.5f &&
                std::abs(first[q].y - first[r].y) <= 1.5f) {
                group[r] = group[q];
                break;
            }
    }
    // So do the runs of a text drawn in two shades (a bar ending under it): each glyph of the one
    // lies on the same glyph of the other, one after the other, within a pixel and a half (or is
    // that glyph's half, drawn again cut at the bar's end).
    std::vector<std::vector<size_t>> of_run(d.texts.size());
    for (size_t i = 0; i < d.glyphs.size(); ++i)
        of_run[d.glyphs[i].run].push_back(i);
    auto on = [&d](size_t i, size_t j) {
        const Glyph& a = d.glyphs[i];
        const Glyph& b = d.glyphs[j];
        return a.font_glyph == b.font_glyph && std::abs(a.min.y - b.min.y) <= 1.5f &&
               (std::abs(a.min.x - b.min.x) <= 1.5f || std::abs(a.max.x - b.max.x) <= 1.5f);
    };
    auto root = [&group](size_t r) {
        while (group[r] != r)
            r = group[r];
        return r;
    };
    for (size_t r = 0; r < d.texts.size(); ++r)
        for (size_t q = 0; q < d.texts.size(); ++q) {
            if (q == r || of_run[r].empty() || of_run[q].size() < of_run[r].size())
                continue;
            for (size_t k = 0; k + of_run[r].size() <= of_run[q].size(); ++k) {
                bool all = true;
                for (size_t i = 0; i < of_run[r].size() && all; ++i)
                    all = on(of_run[r][i], of_run[q][k + i]);
                if (all) {
                    const size_t a = root(r), b = root(q);
                    group[std::max(a, b)] = std::min(a, b);
                    break;
                }
            }
        }
    for (size_t r = 0; r < group.size(); ++r)
        group[r] = root(r);
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t i = 0; i < d.glyphs.size(); ++i)
        for (size_t j = i + 1; j < d.glyphs.size(); ++j) {
            const Glyph& a = d.glyphs[i];
            const Glyph& b = d.glyphs[j];
            if (group[a.run] == group[b.run])
                continue;
            const float w = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
            const float h = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
            if (w <= 1.0f || h <= 0.3f * std::min(a.max.y - a.min.y, b.max.y - b.min.y))
                continue;
            const std::pair<size_t, size_t> p(group[a.run], group[b.run]);
            if (std::find(pairs.begin(), pairs.end(), p) == pairs.end())
                pairs.push_back(p);
        }
    std::vector<std::string> out;
    for (const auto& [a, b] : pairs) {
        const std::string text = d.texts[a].substr(0, 40) + " / " + d.texts[b].substr(0, 40);
        if (std::find(out.begin(), out.end(), text) == out.end())
            out.push_back(text);
    }
    return out;
}

} // namespace text_room
