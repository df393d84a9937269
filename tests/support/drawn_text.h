// The texts a draw list shows, read back from its glyph quads as a user reads the screen: a run is
// the glyphs drawn one after the other on one baseline in one colour, each glyph known by its place
// in the font atlas. A glyph that its clip rectangle cuts, or that was trimmed on the CPU (its
// texture coordinates then belong to no glyph), ends the run, and so does a glyph drawn left of the
// one before; spaces draw nothing, so runs hold no spaces.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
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
    const ImFont* font;
};

// Every glyph of every font in `atlas`, by its texture rectangle.
inline std::map<std::tuple<float, float, float, float>, GlyphKey> atlas_glyphs(const ImFontAtlas* atlas)
{
    std::map<std::tuple<float, float, float, float>, GlyphKey> out;
    for (const ImFont* font : atlas->Fonts)
        for (const ImFontGlyph& g : font->Glyphs)
            if (g.Visible && g.U1 > g.U0 && g.V1 > g.V0)
                out.emplace(std::make_tuple(g.U0, g.V0, g.U1, g.V1), GlyphKey{&g, static_cast<unsigned>(g.Codepoint), font});
    return out;
}

// Every glyph of every font in the current context's atlas, by its texture rectangle.
inline std::map<std::tuple<float, float, float, float>, GlyphKey> atlas_glyphs() { return atlas_glyphs(ImGui::GetIO().Fonts); }

// Calls `f(cmd, first_index, v, glyph, mid)` for every quad of `dl` whose texture rectangle is one of
// `glyphs`, in drawing order: `v` its four vertices, `mid` its middle.
template <class Glyphs, class F>
inline void each_glyph_quad(const ImDrawList* dl, const Glyphs& glyphs, F&& f)
{
    for (const ImDrawCmd& cmd : dl->CmdBuffer)
        for (unsigned k = 0; k + 6 <= cmd.ElemCount; k += 6) {
            const ImDrawVert* v = dl->VtxBuffer.Data + cmd.VtxOffset + dl->IdxBuffer.Data[cmd.IdxOffset + k];
            const auto found = glyphs.find(std::make_tuple(v[0].uv.x, v[0].uv.y, v[2].uv.x, v[2].uv.y));
            if (found == glyphs.end())
                continue;
            const ImVec2 mid(0.5f * (v[0].pos.x + v[2].pos.x), 0.5f * (v[0].pos.y + v[2].pos.y));
            f(cmd, cmd.IdxOffset + k, v, found->second, mid);
        }
}

// A glyph quad as the GPU samples it: the texture of the command that draws it, and the atlas whose
// glyph its texture rectangle is, found among several atlases (null when it is a glyph of more than one).
struct SampledGlyph {
    unsigned codepoint = 0;
    const ImFontAtlas* atlas = nullptr;
    ImTextureID texture{};
    ImVec2 min, max;
};

// The glyph quads of `dl` that are a glyph of one of `atlases`, in drawing order.
inline std::vector<SampledGlyph> sampled_glyphs(const ImDrawList* dl, const std::vector<const ImFontAtlas*>& atlases)
{
    std::vector<std::map<std::tuple<float, float, float, float>, GlyphKey>> maps;
    for (const ImFontAtlas* a : atlases)
        maps.push_back(atlas_glyphs(a));
    std::vector<SampledGlyph> out;
    for (const ImDrawCmd& cmd : dl->CmdBuffer)
        for (unsigned k = 0; k + 6 <= cmd.ElemCount; k += 6) {
            const ImDrawIdx* idx = dl->IdxBuffer.Data + cmd.IdxOffset + k;
            if (!(idx[1] == idx[0] + 1 && idx[2] == idx[0] + 2 && idx[3] == idx[0] && idx[4] == idx[0] + 2 &&
                  idx[5] == idx[0] + 3))
                continue;
            const ImDrawVert* v = dl->VtxBuffer.Data + cmd.VtxOffset + idx[0];
            const auto uv = std::make_tuple(v[0].uv.x, v[0].uv.y, v[2].uv.x, v[2].uv.y);
            SampledGlyph g;
            int found = 0;
            for (size_t i = 0; i < maps.size(); ++i) {
                const auto it = maps[i].find(uv);
                if (it == maps[i].end())
                    continue;
                ++found;
                g.codepoint = it->second.codepoint;
                g.atlas = atlases[i];
            }
            if (found == 0)
                continue;
            if (found > 1)
                g.atlas = nullptr;
            g.texture = cmd.TextureId;
            g.min = v[0].pos;
            g.max = v[2].pos;
            out.push_back(g);
        }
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

// A glyph of a run: its character and the top left corner of its quad.
struct PlacedGlyph {
    unsigned codepoint = 0;
    ImVec2 min;
};

// A run of text and the rectangle its glyphs cover on the screen.
struct PlacedRun {
    std::string text;
    ImVec2 min, max;
    float font_size = 0;      // the size its glyphs are drawn at
    float built_size = 0;     // the size its font was built at (drawn larger, its glyphs are soft)
    ImU32 colour = 0;
    unsigned first_index = 0; // where its first glyph starts in the draw list's index buffer
    float baseline = 0;
    std::vector<PlacedGlyph> glyphs; // its glyphs in drawing order, one for each character of `text`
    ImVec2 centre() const { return ImVec2(0.5f * (min.x + max.x), 0.5f * (min.y + max.y)); }
};

// The runs of text that `dl` shows in full, in drawing order, each with where it was drawn; the glyphs
// are those of `atlases` (a texture rectangle of more than one counts as the first's).
inline std::vector<PlacedRun> placed_runs(const ImDrawList* dl, const std::vector<const ImFontAtlas*>& atlases)
{
    std::map<std::tuple<float, float, float, float>, GlyphKey> glyphs;
    for (const ImFontAtlas* a : atlases)
        glyphs.merge(atlas_glyphs(a));
    std::vector<PlacedRun> out;
    PlacedRun run;
    float baseline = 0, origin = 0;
    ImU32 colour = 0;
    auto end_run = [&] {
        if (!run.text.empty())
            out.push_back(run);
        run.text.clear();
        run.glyphs.clear();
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
                run.font_size = scale * found->second.font->FontSize;
                run.built_size = found->second.font->FontSize;
                run.colour = v[0].col;
                run.first_index = cmd.IdxOffset + k - 6;
                run.baseline = b;
            }
            run.min = ImVec2(std::min(run.min.x, v[0].pos.x), std::min(run.min.y, v[0].pos.y));
            run.max = ImVec2(std::max(run.max.x, v[2].pos.x), std::max(run.max.y, v[2].pos.y));
            colour = v[0].col;
            baseline = b;
            origin = o;
            append_utf8(run.text, found->second.codepoint);
            run.glyphs.push_back({found->second.codepoint, v[0].pos});
        }
    }
    end_run();
    return out;
}

// The runs of text that `dl` shows in full, in drawing order, each with where it was drawn.
inline std::vector<PlacedRun> placed_runs(const ImDrawList* dl) { return placed_runs(dl, {ImGui::GetIO().Fonts}); }

// The runs of text that `dl` shows in full, in drawing order.
inline std::vector<std::string> runs(const ImDrawList* dl)
{
    std::vector<std::string> out;
    for (PlacedRun& r : placed_runs(dl))
        out.push_back(std::move(r.text));
    return out;
}

// The texts of `dl` that their clip rectangle cuts at a side: each run up to the first glyph that
// reaches past the left or right edge of its clip, that glyph marked "|"; with `cells` a glyph counts
// as cut where its cell (from its pen on, its advance wide) crosses the right edge: a glyph's picture
// is its bitmap rounded out to whole pixels and may reach a pixel past the cell or left of the pen
// with nothing to see there. The glyphs are those of `atlases` (the current context's when none).
inline std::vector<std::string> cut_at_a_side(const ImDrawList* dl, const std::vector<const ImFontAtlas*>& atlases = {},
                                              bool cells = false)
{
    std::map<std::tuple<float, float, float, float>, GlyphKey> glyphs;
    if (atlases.empty())
        glyphs = atlas_glyphs();
    for (const ImFontAtlas* a : atlases)
        glyphs.merge(atlas_glyphs(a));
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
            const ImFontGlyph& g = *found->second.glyph;
            const float scale = g.X1 > g.X0 ? (v[2].pos.x - v[0].pos.x) / (g.X1 - g.X0) : 1.0f;
            const float cell_end = v[0].pos.x + (g.AdvanceX - g.X0) * scale;
            const bool cut = cells ? cell_end > cmd.ClipRect.z + 0.01f
                                   : v[0].pos.x < cmd.ClipRect.x - 0.01f || v[2].pos.x > cmd.ClipRect.z + 0.01f;
            if (cut) {
                out.push_back(run + "|");
                run.clear();
            }
        }
    }
    return out;
}

// A picture's pixels as RGBA rows, for the textures whose pixels a test knows.
struct Picture {
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    // The pixel nearest to texture coordinates (u, v), as 0xAABBGGRR.
    ImU32 at(float u, float v) const
    {
        const auto clamp_to = [](float f, uint32_t n) {
            return static_cast<uint32_t>(std::clamp(f * float(n), 0.0f, float(n - 1)));
        };
        const uint8_t* px = rgba.data() + 4 * (size_t(clamp_to(v, height)) * width + clamp_to(u, width));
        return ImU32(px[0]) | ImU32(px[1]) << 8 | ImU32(px[2]) << 16 | ImU32(px[3]) << 24;
    }
};
using Pictures = std::map<ImTextureID, Picture>;

// Puts the pixels of `atlas` (the current context's when null), as they are now, into `into` under
// its texture; false when the atlas has none.
inline bool add_atlas_pixels(Pictures& into, ImFontAtlas* atlas = nullptr)
{
    if (!atlas)
        atlas = ImGui::GetIO().Fonts;
    unsigned char* rgba = nullptr;
    int width = 0, height = 0;
    atlas->GetTexDataAsRGBA32(&rgba, &width, &height);
    if (!rgba)
        return false;
    Picture& p = into[atlas->TexID];
    p.rgba.assign(rgba, rgba + 4 * size_t(width) * size_t(height));
    p.width = uint32_t(width);
    p.height = uint32_t(height);
    return true;
}

// How much of its colour the glyph quad `v` (its four vertices, drawn over `texture`) lays on each
// pixel whose middle it covers inside the clip rectangle `clip`: the texture's alpha sampled there as
// the GPU samples it (bilinearly, texel middles at half steps), 0 to 1, each pixel with any coverage once.
inline void glyph_pixel_coverages(const ImDrawVert* v, const Picture& texture, const ImVec4& clip, std::vector<float>& out)
{
    const float x0 = v[0].pos.x, y0 = v[0].pos.y, x1 = v[2].pos.x, y1 = v[2].pos.y;
    if (!(x1 > x0) || !(y1 > y0) || texture.width == 0 || texture.height == 0)
        return;
    const auto alpha = [&](int x, int y) {
        x = std::clamp(x, 0, int(texture.width) - 1);
        y = std::clamp(y, 0, int(texture.height) - 1);
        return float(texture.rgba[4 * (size_t(y) * texture.width + size_t(x)) + 3]);
    };
    for (int py = int(std::floor(y0)); py < int(std::ceil(y1)); ++py)
        for (int px = int(std::floor(x0)); px < int(std::ceil(x1)); ++px) {
            const float cx = float(px) + 0.5f, cy = float(py) + 0.5f;
            if (cx < x0 || cx >= x1 || cy < y0 || cy >= y1 || cx < clip.x || cx >= clip.z || cy < clip.y || cy >= clip.w)
                continue;
            const float tx = (v[0].uv.x + (cx - x0) / (x1 - x0) * (v[2].uv.x - v[0].uv.x)) * float(texture.width) - 0.5f;
            const float ty = (v[0].uv.y + (cy - y0) / (y1 - y0) * (v[2].uv.y - v[0].uv.y)) * float(texture.height) - 0.5f;
            const int ix = int(std::floor(tx)), iy = int(std::floor(ty));
            const float fx = tx - float(ix), fy = ty - float(iy);
            const float top = alpha(ix, iy) * (1 - fx) + alpha(ix + 1, iy) * fx;
            const float bottom = alpha(ix, iy + 1) * (1 - fx) + alpha(ix + 1, iy + 1) * fx;
            const float c = std::round(top * (1 - fy) + bottom * fy) / 255.0f;
            if (c > 0)
                out.push_back(c);
        }
}

// The coverage that the pixels of `glyph_count` glyph quads drawn from index `first_index` of `dl`
// reach: the 90th percentile over every pixel they touch (what a user sees of the text's colour; a
// few middles of thick strokes reach more). -1 when their texture's pixels are not in `textures`.
inline float drawn_coverage(const ImDrawList* dl, unsigned first_index, size_t glyph_count,
                            const std::map<ImTextureID, Picture>& textures)
{
    std::vector<float> coverages;
    for (const ImDrawCmd& cmd : dl->CmdBuffer) {
        if (first_index < cmd.IdxOffset || first_index >= cmd.IdxOffset + cmd.ElemCount)
            continue;
        const auto found = textures.find(cmd.TextureId);
        if (found == textures.end())
            return -1;
        for (size_t g = 0; g < glyph_count && first_index + 6 * g + 6 <= cmd.IdxOffset + cmd.ElemCount; ++g)
            glyph_pixel_coverages(dl->VtxBuffer.Data + cmd.VtxOffset + dl->IdxBuffer.Data[first_index + 6 * g],
                                  found->second, cmd.ClipRect, coverages);
        break;
    }
    if (coverages.empty())
        return -1;
    std::sort(coverages.begin(), coverages.end());
    return coverages[std::min(coverages.size() - 1, size_t(std::ceil(0.9 * double(coverages.size()))) - 1)];
}

// The colour a user sees at `p` on `dl` before index `up_to` is drawn: every filled shape (triangles
// on one texel, the white pixel of the atlas they are drawn with, so no glyph: the Chinese atlas
// has its own) that covers `p`, its vertex colours interpolated, and every
// image of `pictures` there, its pixel tinted by its vertex colour, laid over `backdrop` in drawing order.
inline ImU32 seen_under(const ImDrawList* dl, ImVec2 p, unsigned up_to, ImU32 backdrop, const Pictures* pictures = nullptr)
{
    // Off the diagonal that two triangles of one rectangle share.
    p = ImVec2(p.x + 0.0137f, p.y + 0.0071f);
    float rgb[3] = {float(backdrop & 0xff), float((backdrop >> 8) & 0xff), float((backdrop >> 16) & 0xff)};
    for (const ImDrawCmd& cmd : dl->CmdBuffer) {
        if (p.x < cmd.ClipRect.x || p.x > cmd.ClipRect.z || p.y < cmd.ClipRect.y || p.y > cmd.ClipRect.w)
            continue;
        // The triangle that covered `p` last: the next one sharing an edge with it covers `p` only when
        // `p` lies on that edge (the diagonal of a rectangle), and is laid over it once.
        const ImDrawIdx* last_hit = nullptr;
        const Picture* picture = nullptr;
        if (pictures) {
            const auto found = pictures->find(cmd.TextureId);
            picture = found == pictures->end() ? nullptr : &found->second;
        }
        for (unsigned k = 0; k + 3 <= cmd.ElemCount && cmd.IdxOffset + k < up_to; k += 3) {
            const ImDrawIdx* idx = dl->IdxBuffer.Data + cmd.IdxOffset + k;
            const ImDrawVert* v[3] = {dl->VtxBuffer.Data + cmd.VtxOffset + idx[0], dl->VtxBuffer.Data + cmd.VtxOffset + idx[1],
                                      dl->VtxBuffer.Data + cmd.VtxOffset + idx[2]};
            bool shape = true;
            for (const ImDrawVert* x : v)
                shape = shape && std::abs(x->uv.x - v[0]->uv.x) < 1e-6f && std::abs(x->uv.y - v[0]->uv.y) < 1e-6f;
            if (!shape && !picture)
                continue;
            const ImVec2 a = v[0]->pos, b = v[1]->pos, c = v[2]->pos;
            const float d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
            if (std::abs(d) < 1e-6f)
                continue;
            const float w0 = ((b.y - c.y) * (p.x - c.x) + (c.x - b.x) * (p.y - c.y)) / d;
            const float w1 = ((c.y - a.y) * (p.x - c.x) + (a.x - c.x) * (p.y - c.y)) / d;
            const float w2 = 1 - w0 - w1;
            if (w0 < -1e-4f || w1 < -1e-4f || w2 < -1e-4f)
                continue;
            if (last_hit && last_hit + 3 == idx) {
                int shared = 0;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        shared += last_hit[i] == idx[j] ? 1 : 0;
                if (shared >= 2) {
                    last_hit = nullptr;
                    continue;
                }
            }
            last_hit = idx;
            const float w[3] = {w0, w1, w2};
            float col[4] = {0, 0, 0, 0};
            for (int i = 0; i < 3; ++i)
                for (int ch = 0; ch < 4; ++ch)
                    col[ch] += w[i] * float((v[i]->col >> (8 * ch)) & 0xff);
            if (!shape) { // a picture's pixel, tinted
                const ImU32 px = picture->at(w0 * v[0]->uv.x + w1 * v[1]->uv.x + w2 * v[2]->uv.x,
                                             w0 * v[0]->uv.y + w1 * v[1]->uv.y + w2 * v[2]->uv.y);
                for (int ch = 0; ch < 4; ++ch)
                    col[ch] *= float((px >> (8 * ch)) & 0xff) / 255.0f;
            }
            const float alpha = col[3] / 255.0f;
            for (int ch = 0; ch < 3; ++ch)
                rgb[ch] = col[ch] * alpha + rgb[ch] * (1 - alpha);
        }
    }
    auto byte = [](float f) { return static_cast<ImU32>(std::clamp(f, 0.0f, 255.0f) + 0.5f); };
    return byte(rgb[0]) | byte(rgb[1]) << 8 | byte(rgb[2]) << 16 | 0xff000000u;
}

// The contrast of two colours as the web's accessibility rules measure it, 1 to 21 (alpha ignored).
inline double contrast_ratio(ImU32 a, ImU32 b)
{
    auto luminance = [](ImU32 c) {
        auto ch = [c](int shift) {
            const double v = double((c >> shift) & 0xff) / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * ch(0) + 0.7152 * ch(8) + 0.0722 * ch(16);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `colour` with its alpha laid over `under`.
inline ImU32 over(ImU32 colour, ImU32 under)
{
    const float a = float(colour >> 24) / 255.0f;
    ImU32 out = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<ImU32>(float((colour >> shift) & 0xff) * a + float((under >> shift) & 0xff) * (1 - a) + 0.5f)
               << shift;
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
        // (A text's shadow and outline lie a pixel off it: one line runs on while its runs do.)
        while (j < placed.size() && (j == i || placed[j].baseline - placed[j - 1].baseline < 2))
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

// The glyphs of `dl` whose middle lies between `min` and `max`, each with the colour a user sees
// under its middle (the shapes drawn before it over `backdrop`) and its contrast there.
struct GlyphOnGround {
    unsigned codepoint;
    ImVec2 mid;
    ImU32 colour, under;
    double contrast;
};
inline std::vector<GlyphOnGround> glyphs_on_ground(const ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 backdrop)
{
    const auto glyphs = atlas_glyphs();
    std::vector<GlyphOnGround> out;
    each_glyph_quad(dl, glyphs,
                    [&](const ImDrawCmd&, unsigned first, const ImDrawVert* v, const GlyphKey& glyph, ImVec2 mid) {
        if (mid.x < min.x || mid.x > max.x || mid.y < min.y || mid.y > max.y)
            return;
        const ImU32 under = seen_under(dl, mid, first, backdrop);
        out.push_back({glyph.codepoint, mid, v[0].col, under, contrast_ratio(over(v[0].col, under), under)});
    });
    return out;
}

namespace detail {

// Whether the rectangles of runs `a` and `b`, each grown by `reach`, overlap.
inline bool near_each_other(const PlacedRun& a, const PlacedRun& b, float reach)
{
    return a.min.x - reach <= b.max.x && b.min.x - reach <= a.max.x && a.min.y - reach <= b.max.y &&
           b.min.y - reach <= a.max.y;
}

} // namespace detail

// Whether run `i` of `runs` is a lower layer of a text: each of its glyphs drawn again over it within
// two pixels (a shadow, a part of an outline), the copies in one run or in several: a text that a
// bar's end divides is drawn in two shades, its layers below run on across the edge, and a layer
// that the clip cuts off at a glyph lies under a top layer that still shows it.
inline bool lower_layer(const std::vector<PlacedRun>& runs, size_t i)
{
    const PlacedRun& r = runs[i];
    std::vector<bool> covered(r.glyphs.size(), false);
    size_t left = r.glyphs.size();
    for (size_t j = i + 1; j < runs.size() && left > 0; ++j) {
        if (!detail::near_each_other(r, runs[j], 2.5f))
            continue;
        for (size_t g = 0; g < r.glyphs.size(); ++g)
            for (size_t k = 0; k < runs[j].glyphs.size() && !covered[g]; ++k) {
                const PlacedGlyph& a = r.glyphs[g];
                const PlacedGlyph& b = runs[j].glyphs[k];
                if (a.codepoint == b.codepoint && std::abs(a.min.x - b.min.x) <= 2.5f && std::abs(a.min.y - b.min.y) <= 2.5f) {
                    covered[g] = true;
                    --left;
                }
            }
    }
    return !r.glyphs.empty() && left == 0;
}

// The same, the copies drawn over run `i` read from the glyph quads of `dl` (their texture rectangles
// those of `glyphs`, as atlas_glyphs gives them): a copy that its clip cuts counts as well. A text
// that a bar's end divides is drawn in parts, each in its own clip; a glyph that a part's edge cuts
// is no run of its top layer, while its shadow a pixel further in lies wholly inside the clip.
template <class Glyphs>
inline bool lower_layer(const std::vector<PlacedRun>& runs, size_t i, const ImDrawList* dl, const Glyphs& glyphs)
{
    if (lower_layer(runs, i))
        return true;
    const PlacedRun& r = runs[i];
    std::vector<bool> covered(r.glyphs.size(), false);
    size_t left = r.glyphs.size();
    const unsigned after = r.first_index + 6 * unsigned(r.glyphs.size());
    each_glyph_quad(dl, glyphs, [&](const ImDrawCmd&, unsigned index, const ImDrawVert* v, const GlyphKey& key, ImVec2) {
        if (index < after || left == 0)
            return;
        for (size_t g = 0; g < r.glyphs.size(); ++g)
            if (!covered[g] && r.glyphs[g].codepoint == key.codepoint &&
                std::abs(r.glyphs[g].min.x - v[0].pos.x) <= 2.5f && std::abs(r.glyphs[g].min.y - v[0].pos.y) <= 2.5f) {
                covered[g] = true;
                --left;
                break;
            }
    });
    return !r.glyphs.empty() && left == 0;
}

// The colour of the outline drawn before run `i` all around it a pixel away (each of its glyphs at
// eight places or more, in one run or in several), which is what the text reads against; 0 when
// there is none.
inline ImU32 outline_colour(const std::vector<PlacedRun>& runs, size_t i)
{
    const PlacedRun& r = runs[i];
    if (r.glyphs.empty())
        return 0;
    ImU32 edge = 0;
    for (const PlacedGlyph& a : r.glyphs) {
        std::vector<std::pair<float, float>> around;
        for (size_t j = 0; j < i; ++j) {
            if (!detail::near_each_other(r, runs[j], 1.5f))
                continue;
            for (const PlacedGlyph& b : runs[j].glyphs) {
                const float dx = b.min.x - a.min.x, dy = b.min.y - a.min.y;
                if (b.codepoint != a.codepoint || std::abs(dx) > 1.5f || std::abs(dy) > 1.5f || (dx == 0 && dy == 0) ||
                    std::find(around.begin(), around.end(), std::make_pair(dx, dy)) != around.end())
                    continue;
                around.emplace_back(dx, dy);
                edge = runs[j].colour;
            }
        }
        if (around.size() < 8)
            return 0;
    }
    return edge;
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
