// The texts a draw list shows, read back from its glyph quads as a user reads the screen: a run is
// the glyphs drawn one after the other on one baseline in one colour, each glyph known by its place
// in the font atlas. A glyph that its clip rectangle cuts, or that was trimmed on the CPU (its
// texture coordinates then belong to no glyph), ends the run, and so does a glyph drawn left of the
// one before; spaces draw nothing, so runs hold no spaces.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <imgui.h>

namespace drawn_text {

struct GlyphKey {
    const ImFontGlyph* glyph;
    unsigned codepoint;
};

// Every glyph of every font in the current context's atlas, by its texture rectangle.
inline std::map<std::tuple<float, float, float, float>, GlyphKey> atlas_glyphs()
{
    std::map<std::tuple<float, float, float, float>, GlyphKey> out;
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    for (const ImFont* font : atlas->Fonts)
        for (const ImFontGlyph& g : font->Glyphs)
            if (g.Visible && g.U1 > g.U0 && g.V1 > g.V0)
                out.emplace(std::make_tuple(g.U0, g.V0, g.U1, g.V1), GlyphKey{&g, static_cast<unsigned>(g.Codepoint)});
    return out;
}

inline void append_utf8(std::string& s, unsigned cp)
{
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A run of text and the rectangle its glyphs cover on the screen.
struct PlacedRun {
    std::string text;
    ImVec2 min, max;
    float baseline = 0;
    ImU32 colour = 0;
    ImVec2 centre() const { return ImVec2(0.5f * (min.x + max.x), 0.5f * (min.y + max.y)); }
};

// The runs of text that `dl` shows in full, in drawing order, each with where it was drawn.
inline std::vector<PlacedRun> placed_runs(const ImDrawList* dl)
{
    const auto glyphs = atlas_glyphs();
    std::vector<PlacedRun> out;
    PlacedRun run;
    float baseline = 0, origin = 0;
    ImU32 colour = 0;
    auto end_run = [&] {
        if (!run.text.empty())
            out.push_back(run);
        run.text.clear();
    };
    for (const ImDrawCmd& cmd : dl->CmdBuffer) {
        end_run();
        const ImVec4 clip = cmd.ClipRect;
        unsigned k = 0;
        while (k + 3 <= cmd.ElemCount) {
            const ImDrawIdx* idx = dl->IdxBuffer.Data + cmd.IdxOffset + k;
            const bool quad = k + 6 <= cmd.ElemCount && idx[1] == idx[0] + 1 && idx[2] == idx[0] + 2 &&
                              idx[3] == idx[0] && idx[4] == idx[0] + 2 && idx[5] == idx[0] + 3;
            if (!quad) {
                end_run();
                k += 3;
                continue;
            }
            k += 6;
            const ImDrawVert* v = dl->VtxBuffer.Data + cmd.VtxOffset + idx[0];
            const auto found = glyphs.find(std::make_tuple(v[0].uv.x, v[0].uv.y, v[2].uv.x, v[2].uv.y));
            const bool inside = v[0].pos.x >= clip.x - 0.01f && v[2].pos.x <= clip.z + 0.01f &&
                                v[0].pos.y >= clip.y - 0.01f && v[2].pos.y <= clip.w + 0.01f;
            if (found == glyphs.end() || !inside) {
                end_run();
                continue;
            }
            const ImFontGlyph& g = *found->second.glyph;
            const float scale = (v[2].pos.x - v[0].pos.x) / (g.X1 - g.X0);
            const float b = v[0].pos.y - g.Y0 * scale;
            const float o = v[0].pos.x - g.X0 * scale;
            if (run.text.empty() || v[0].col != colour || std::abs(b - baseline) > 0.05f || o <= origin)
                end_run();
            if (run.text.empty()) {
                run.min = v[0].pos;
                run.max = v[2].pos;
                run.baseline = b;
                run.colour = v[0].col;
            }
            run.min = ImVec2(std::min(run.min.x, v[0].pos.x), std::min(run.min.y, v[0].pos.y));
            run.max = ImVec2(std::max(run.max.x, v[2].pos.x), std::max(run.max.y, v[2].pos.y));
            colour = v[0].col;
            baseline = b;
            origin = o;
            append_utf8(run.text, found->second.codepoint);
        }
    }
    end_run();
    return out;
}

// The runs of text that `dl` shows in full, in drawing order.
inline std::vector<std::string> runs(const ImDrawList* dl)
{
    std::vector<std::string> out;
    for (PlacedRun& r : placed_runs(dl))
        out.push_back(std::move(r.text));
    return out;
}

// The texts of `dl` that their clip rectangle cuts at a side: each run up to the first glyph that
// reaches past the left or right edge of its clip, that glyph marked "|".
inline std::vector<std::string> cut_at_a_side(const ImDrawList* dl)
{
    const auto glyphs = atlas_glyphs();
    std::vector<std::string> out;
    for (const ImDrawCmd& cmd : dl->CmdBuffer) {
        std::string run;
        unsigned k = 0;
        while (k + 3 <= cmd.ElemCount) {
            const ImDrawIdx* idx = dl->IdxBuffer.Data + cmd.IdxOffset + k;
            const bool quad = k + 6 <= cmd.ElemCount && idx[1] == idx[0] + 1 && idx[2] == idx[0] + 2 &&
                              idx[3] == idx[0] && idx[4] == idx[0] + 2 && idx[5] == idx[0] + 3;
            k += quad ? 6 : 3;
            const ImDrawVert* v = dl->VtxBuffer.Data + cmd.VtxOffset + idx[0];
            const auto found =
                quad ? glyphs.find(std::make_tuple(v[0].uv.x, v[0].uv.y, v[2].uv.x, v[2].uv.y)) : glyphs.end();
            if (found == glyphs.end()) {
                run.clear();
                continue;
            }
            append_utf8(run, found->second.codepoint);
            if (v[0].pos.x < cmd.ClipRect.x - 0.01f || v[2].pos.x > cmd.ClipRect.z + 0.01f) {
                out.push_back(run + "|");
                run.clear();
            }
        }
    }
    return out;
}

// The runs of `dl` as lines on the screen, top to bottom: runs whose baselines lie less than two
// pixels apart share a line, and each line lists its runs left to right joined by "|" (a table row
// reads "Alice|9,0k|3|-|1", a bar row "Alice|15/5").
inline std::vector<std::string> lines(const ImDrawList* dl)
{
    std::vector<PlacedRun> placed = placed_runs(dl);
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PlacedRun& a, const PlacedRun& b) { return a.baseline < b.baseline; });
    std::vector<std::string> out;
    for (size_t i = 0; i < placed.size();) {
        size_t j = i;
        while (j < placed.size() && placed[j].baseline - placed[i].baseline < 2)
            ++j;
        std::stable_sort(placed.begin() + static_cast<std::ptrdiff_t>(i), placed.begin() + static_cast<std::ptrdiff_t>(j),
                         [](const PlacedRun& a, const PlacedRun& b) { return a.min.x < b.min.x; });
        std::string line;
        for (size_t k = i; k < j; ++k)
            line += (k > i ? "|" : "") + placed[k].text;
        out.push_back(line);
        i = j;
    }
    return out;
}

inline std::string without_spaces(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}

// `text` (spaces left out) is one run of `dl` or a whole part of one.
inline bool shows(const ImDrawList* dl, std::string_view text)
{
    const std::string want = without_spaces(text);
    for (const std::string& r : runs(dl))
        if (r.find(want) != std::string::npos)
            return true;
    return false;
}

} // namespace drawn_text
