// How a text looks: its glyph layers written as AddText writes them, the `tfx` effect, readable
// shades on a ground, and kept text.
//
// [SECTION] Glyph layers
// [SECTION] Text effects
// [SECTION] Readable shades
// [SECTION] Kept text
#include "uikit/text_look.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include <imgui_internal.h>

#include "uikit/palette.h"

// [SECTION] Glyph layers

namespace {

constexpr uint32_t k_text_effect_fairy_rgb = 0x4a1634;
const ImVec2 k_outline_offsets[8] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

// ImFontGlyph has a Colored flag only in newer ImGui versions; without it no glyph is coloured.
template <typename Glyph>
auto glyph_is_coloured(const Glyph& g, int) -> decltype(static_cast<bool>(g.Colored))
{
    return g.Colored != 0;
}
template <typename Glyph>
bool glyph_is_coloured(const Glyph&, long)
{
    return false;
}

// The glyphs of the text being drawn, looked up once for all its layers, and the characters they
// were looked up for. Render thread only; the lists keep their capacity. Glyph pointers are never
// kept past the call: a font atlas may be rebuilt between frames.
struct GlyphScratch {
    std::vector<const ImFontGlyph*> glyphs;
    std::vector<ImWchar> chars;
    // What the lists were made from, so that keeping a text just drawn need not look it up again.
    const ImFont* font = nullptr;
    const char* text = nullptr;
    size_t size = 0;
    bool single_line = false;
};
GlyphScratch& glyph_scratch()
{
    static GlyphScratch scratch;
    return scratch;
}

// The glyphs RenderText would draw for `text`, in order: UTF-8 decoded as it decodes it, "\r"
// skipped, a malformed sequence ending the text. False for a text with a line break (drawn through
// AddText instead).
bool collect_glyphs(const ImFont* font, const char* s, const char* end, GlyphScratch& out)
{
    out.glyphs.clear();
    out.chars.clear();
    out.font = font;
    out.text = s;
    out.size = static_cast<size_t>(end - s);
    out.single_line = false;
    while (s < end) {
        unsigned int c = static_cast<unsigned int>(*s);
        if (c < 0x80) {
            s += 1;
        } else {
            s += ImTextCharFromUtf8(&c, s, end);
            if (c == 0)
                break;
        }
        if (c < 32) {
            if (c == '\n')
                return false;
            if (c == '\r')
                continue;
        }
        out.chars.push_back(static_cast<ImWchar>(c));
        if (const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(c)))
            out.glyphs.push_back(g);
    }
    out.single_line = true;
    return true;
}

// The start of a layer as RenderText makes it: false when the single line lies wholly above or
// below the clip rectangle (nothing reserved, nothing drawn).
bool layer_visible(const ImFont* font, float size, ImVec2 pos, ImVec2 clip_min, ImVec2 clip_max)
{
    const float y = IM_FLOOR(pos.y);
    if (y > clip_max.y)
        return false;
    const float scale = size / font->FontSize;
    const float line_height = font->FontSize * scale;
    return !(y + line_height < clip_min.y);
}

// RenderText reserves four vertices and six indices per byte of the text and gives back what blanks
// and clipped glyphs did not use. Both steps are kept exactly: the reservation decides when the
// draw list starts a new command for 16-bit indices.
struct LayerWriter {
    ImDrawList* dl;
    int idx_expected_size;
    ImDrawVert* vtx_write;
    ImDrawIdx* idx_write;
    unsigned int vtx_current_idx;

    LayerWriter(ImDrawList* list, int text_bytes) : dl(list)
    {
        const int vtx_count_max = text_bytes * 4;
        const int idx_count_max = text_bytes * 6;
        idx_expected_size = dl->IdxBuffer.Size + idx_count_max;
        dl->PrimReserve(idx_count_max, vtx_count_max);
        vtx_write = dl->_VtxWritePtr;
        idx_write = dl->_IdxWritePtr;
        vtx_current_idx = dl->_VtxCurrentIdx;
    }
    // The indices of `quads` quads in a row. With 16-bit indices that stay below 65536 each quad is
    // one 8-byte and one 4-byte store: lanes (i, i+1, i+2, i) and (i+2, i+3).
    void quad_indices(int quads)
    {
        if constexpr (sizeof(ImDrawIdx) == 2) {
            if (vtx_current_idx + 4u * static_cast<unsigned int>(quads) <= 0x10000u) {
                uint64_t head = uint64_t(vtx_current_idx) * 0x0001000100010001ull + 0x0000000200010000ull;
                uint32_t tail = uint32_t(vtx_current_idx) * 0x00010001u + 0x00030002u;
                for (int q = 0; q < quads; ++q) {
                    std::memcpy(idx_write, &head, sizeof head);
                    std::memcpy(idx_write + 4, &tail, sizeof tail);
                    idx_write += 6;
                    head += 0x0004000400040004ull;
                    tail += 0x00040004u;
                }
                vtx_current_idx += 4u * static_cast<unsigned int>(quads);
                return;
            }
        }
        for (int q = 0; q < quads; ++q)
            quad_indices();
    }
    void quad_indices()
    {
        idx_write[0] = static_cast<ImDrawIdx>(vtx_current_idx);
        idx_write[1] = static_cast<ImDrawIdx>(vtx_current_idx + 1);
        idx_write[2] = static_cast<ImDrawIdx>(vtx_current_idx + 2);
        idx_write[3] = static_cast<ImDrawIdx>(vtx_current_idx);
        idx_write[4] = static_cast<ImDrawIdx>(vtx_current_idx + 2);
        idx_write[5] = static_cast<ImDrawIdx>(vtx_current_idx + 3);
        idx_write += 6;
        vtx_current_idx += 4;
    }
    void finish()
    {
        dl->VtxBuffer.Size = static_cast<int>(vtx_write - dl->VtxBuffer.Data);
        dl->IdxBuffer.Size = static_cast<int>(idx_write - dl->IdxBuffer.Data);
        const int unused = idx_expected_size - dl->IdxBuffer.Size;
        dl->CmdBuffer[dl->CmdBuffer.Size - 1].ElemCount -= static_cast<unsigned int>(unused);
        dl->_VtxWritePtr = vtx_write;
        dl->_IdxWritePtr = idx_write;
        dl->_VtxCurrentIdx = vtx_current_idx;
    }
};

// One layer: exactly the vertices, indices and command counts ImFont::RenderText writes for a single
// line without wrapping or fine clipping, from the glyphs looked up before. Returns the quads drawn,
// -1 when the layer lies outside the clip rectangle.
int emit_glyph_layer(ImDrawList* dl, const ImFont* font, float size, ImVec2 pos, ImU32 col, int text_bytes,
                     const std::vector<const ImFontGlyph*>& glyphs, bool unclipped, float split_x, ImU32 right_col)
{
    ImVec2 clip_min = dl->GetClipRectMin();
    ImVec2 clip_max = dl->GetClipRectMax();
    if (unclipped) {
        clip_min = ImVec2(-FLT_MAX, -FLT_MAX);
        clip_max = ImVec2(FLT_MAX, FLT_MAX);
    } else if (!layer_visible(font, size, pos, clip_min, clip_max)) {
        return -1;
    }
    const float scale = size / font->FontSize;
    const float y = IM_FLOOR(pos.y);
    float x = IM_FLOOR(pos.x);

    LayerWriter w(dl, text_bytes);
    const ImDrawVert* first = w.vtx_write;
    const ImU32 col_untinted = col | ~IM_COL32_A_MASK;
    const ImU32 right_untinted = right_col | ~IM_COL32_A_MASK;
    // 16-bit indices as two stores per quad (see quad_indices) when the layer cannot pass 65535.
    const bool packed =
        sizeof(ImDrawIdx) == 2 && w.vtx_current_idx + 4u * static_cast<unsigned int>(glyphs.size()) <= 0x10000u;
    uint64_t head = uint64_t(w.vtx_current_idx) * 0x0001000100010001ull + 0x0000000200010000ull;
    uint32_t tail = uint32_t(w.vtx_current_idx) * 0x00010001u + 0x00030002u;
    for (const ImFontGlyph* glyph : glyphs) {
        const float char_width = glyph->AdvanceX * scale;
        if (glyph->Visible) {
            const float x1 = x + glyph->X0 * scale;
            const float x2 = x + glyph->X1 * scale;
            const float y1 = y + glyph->Y0 * scale;
            const float y2 = y + glyph->Y1 * scale;
            if (x1 <= clip_max.x && x2 >= clip_min.x) {
                const float u1 = glyph->U0, v1 = glyph->V0, u2 = glyph->U1, v2 = glyph->V1;
                const bool right = 0.5f * (x1 + x2) >= split_x;
                const ImU32 glyph_col = glyph_is_coloured(*glyph, 0) ? (right ? right_untinted : col_untinted)
                                                                     : (right ? right_col : col);
                if ((glyph_col & IM_COL32_A_MASK) == 0) { // one side of a divided text draws nothing here
                    x += char_width;
                    continue;
                }
                if (packed) {
                    std::memcpy(w.idx_write, &head, sizeof head);
                    std::memcpy(w.idx_write + 4, &tail, sizeof tail);
                    w.idx_write += 6;
                    w.vtx_current_idx += 4;
                    head += 0x0004000400040004ull;
                    tail += 0x00040004u;
                } else {
                    w.quad_indices();
                }
                ImDrawVert* v = w.vtx_write;
                v[0].pos.x = x1; v[0].pos.y = y1; v[0].col = glyph_col; v[0].uv.x = u1; v[0].uv.y = v1;
                v[1].pos.x = x2; v[1].pos.y = y1; v[1].col = glyph_col; v[1].uv.x = u2; v[1].uv.y = v1;
                v[2].pos.x = x2; v[2].pos.y = y2; v[2].col = glyph_col; v[2].uv.x = u2; v[2].uv.y = v2;
                v[3].pos.x = x1; v[3].pos.y = y2; v[3].col = glyph_col; v[3].uv.x = u1; v[3].uv.y = v2;
                w.vtx_write += 4;
            }
        }
        x += char_width;
    }
    const int quads = static_cast<int>(w.vtx_write - first) / 4;
    w.finish();
    return quads;
}

// The glyphs of a font sample its own atlas. The draw list draws from the texture of the font pushed
// last, and the add-on draws with fonts of more than one atlas: the Chinese atlas is pushed around
// everything it draws while the number, header and big-number fonts live in the loader's atlas. For a
// font of another atlas its texture is pushed around the quads and the draw list's own restored
// after; ImGui merges the commands back when nothing was drawn in between.
class FontTexture {
public:
    FontTexture(ImDrawList* dl, const ImFont* font) : dl_(dl)
    {
        const ImTextureID own = dl->_CmdHeader.TextureId;
        const ImTextureID id = font && font->ContainerAtlas ? font->ContainerAtlas->TexID : own;
        pushed_ = id != own;
        if (pushed_)
            dl->PushTextureID(id);
    }
    ~FontTexture()
    {
        if (pushed_)
            dl_->PopTextureID();
    }
    FontTexture(const FontTexture&) = delete;
    FontTexture& operator=(const FontTexture&) = delete;

private:
    ImDrawList* dl_;
    bool pushed_ = false;
};


} // namespace

bool add_text_layers(ImDrawList* draw_list, const TextLayers& layers, std::string_view text, int* layer_quads)
{
    if (!draw_list || text.empty() || layers.count <= 0)
        return false;
    ImFont* font = layers.font ? layers.font : ImGui::GetFont();
    const float size = layers.size == 0.0f ? draw_list->_Data->FontSize : layers.size;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    GlyphScratch& scratch = glyph_scratch();
    const bool single_line = collect_glyphs(font, begin, end, scratch);
    const FontTexture texture(draw_list, font);
    for (int i = 0; i < layers.count; ++i) {
        int quads = -1;
        const bool split = layers.split_x != FLT_MAX && single_line;
        if ((layers.colours[i] & IM_COL32_A_MASK) == 0 && !(split && (layers.right_colours[i] & IM_COL32_A_MASK) != 0))
            quads = -1;
        else if (single_line)
            quads = emit_glyph_layer(draw_list, font, size, layers.positions[i], layers.colours[i],
                                     static_cast<int>(text.size()), scratch.glyphs, layers.unclipped,
                                     split ? layers.split_x + (layers.positions[i].x - layers.positions[layers.count - 1].x)
                                           : FLT_MAX,
                                     split ? layers.right_colours[i] : 0u);
        else
            draw_list->AddText(font, size, layers.positions[i], layers.colours[i], begin, end);
        if (layer_quads)
            layer_quads[i] = quads;
    }
    return single_line;
}

void add_split_text_layers(ImDrawList* draw_list, const TextLayers& left, const TextLayers& right, float split_x,
                           std::string_view text)
{
    if (!draw_list || text.empty() || left.count <= 0 || right.count <= 0)
        return;
    // Both sides in the nine places of the outline: its eight copies, then the text (a shadow lies
    // where the outline's lower right copy does).
    const ImVec2 pos = left.positions[left.count - 1];
    auto places = [](const TextLayers& t, ImU32 (&out)[9]) {
        std::fill(std::begin(out), std::end(out), 0u);
        out[8] = t.colours[t.count - 1];
        if (t.count == 9)
            std::copy(t.colours, t.colours + 8, out);
        else if (t.count == 2)
            out[7] = t.colours[0];
    };
    TextLayers both;
    both.font = left.font;
    both.size = left.size;
    both.count = 9;
    for (int i = 0; i < 8; ++i)
        both.positions[i] = ImVec2(pos.x + k_outline_offsets[i].x, pos.y + k_outline_offsets[i].y);
    both.positions[8] = pos;
    places(left, both.colours);
    places(right, both.right_colours);
    both.split_x = split_x;
    if (!add_text_layers(draw_list, both, text, nullptr))
        return;
    // The glyph the edge runs through, found as emit_glyph_layer places it.
    ImFont* font = left.font ? left.font : ImGui::GetFont();
    const float size = left.size == 0.0f ? draw_list->_Data->FontSize : left.size;
    const float scale = size / font->FontSize;
    float x = IM_FLOOR(pos.x);
    for (const ImFontGlyph* glyph : glyph_scratch().glyphs) {
        const float x1 = x + glyph->X0 * scale, x2 = x + glyph->X1 * scale;
        x += glyph->AdvanceX * scale;
        if (!glyph->Visible || !(x1 < split_x && split_x < x2))
            continue;
        const bool on_right = 0.5f * (x1 + x2) >= split_x;
        TextLayers half;
        half.font = left.font;
        half.size = left.size;
        half.count = 1;
        half.positions[0] = pos;
        half.colours[0] = on_right ? left.colours[left.count - 1] : right.colours[right.count - 1];
        const ImVec2 lo = draw_list->GetClipRectMin(), hi = draw_list->GetClipRectMax();
        draw_list->PushClipRect(ImVec2(on_right ? x1 : split_x, lo.y), ImVec2(on_right ? split_x : x2, hi.y), true);
        add_text_layers(draw_list, half, text, nullptr);
        draw_list->PopClipRect();
        break;
    }
}

// [SECTION] Text effects

namespace {

// The colour of a text's shadow or outline: dark, as opaque as the text.
ImU32 text_effect_colour(ImU32 colour)
{
    const uint32_t alpha = colour >> 24;
    return g_fairy_look ? (k_text_effect_fairy_rgb | ((alpha * 215u / 255u) << 24)) : ((alpha * 200u / 255u) << 24);
}

} // namespace

void text_effect_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, ImVec2 shadow_offset, TextLayers& out)
{
    out.font = font;
    out.size = font_size;
    const bool fairy = g_fairy_look != 0;
    int32_t effect = g_settings.tfx;
    if (fairy && effect == 0)
        effect = 2;
    const ImU32 effect_colour = text_effect_colour(colour);
    int n = 0;
    if (effect == 1) {
        out.positions[n] = ImVec2(pos.x + shadow_offset.x, pos.y + shadow_offset.y);
        out.colours[n++] = effect_colour;
    } else if (effect == 2) {
        for (const ImVec2& o : k_outline_offsets) {
            out.positions[n] = ImVec2(pos.x + o.x, pos.y + o.y);
            out.colours[n++] = effect_colour;
        }
    }
    out.positions[n] = pos;
    out.colours[n++] = colour;
    out.count = n;
}

void draw_text_effect(ImDrawList* draw_list, ImFont* font, float font_size, ImVec2 pos, ImU32 colour,
                      std::string_view text)
{
    if (!draw_list || text.empty())
        return;
    TextLayers layers;
    text_effect_layers(font, font_size, pos, colour, ImVec2(1, 1), layers);
    add_text_layers(draw_list, layers, text, nullptr);
}

// [SECTION] Readable shades

ImU32 text_colour_over(ImU32 colour, uint32_t under)
{
    TextLayers layers;
    text_effect_layers(nullptr, 0.0f, ImVec2(0, 0), colour, ImVec2(1, 1), layers);
    // The outline, where the effect draws one, is what the text reads against.
    const uint32_t ground = layers.count == 9 ? colour_laid_over(text_effect_colour(colour), under) : under;
    // With the search's own margin: a colour kept a hair above the aim read below it a pixel row
    // further on a bar's gradient.
    if (glyph_contrast(colour, ground, current_glyph_coverage()) >= k_readable_contrast + 0.05)
        return colour;
    return readable_colour(colour, ground);
}

bool text_reads_over(ImU32 colour, uint32_t under) { return text_colour_over(colour, under) == colour; }

void draw_text_effect_over(ImDrawList* draw_list, ImFont* font, float font_size, ImVec2 pos, ImU32 colour,
                           std::string_view text, uint32_t under)
{
    if (!draw_list || text.empty())
        return;
    const ShadedText shaded(font, font_size, text);
    TextLayers layers;
    text_effect_layers(font, font_size, pos, colour, ImVec2(1, 1), layers);
    const uint32_t edged = colour_laid_over(text_effect_colour(colour), under);
    const ImU32 shade = text_colour_over(colour, under);
    if (layers.count != 9 && shade != colour &&
        glyph_contrast(colour, edged, drawn_coverage(font, font_size)) >= k_readable_contrast) {
        // A light text on a light ground: its outline is what it reads against.
        outline_text_layers(font, font_size, pos, colour, layers);
    } else {
        // Else the nearest shade of its own hue that reads on what lies under it.
        text_effect_layers(font, font_size, pos, shade, ImVec2(1, 1), layers);
    }
    add_text_layers(draw_list, layers, text, nullptr);
}

namespace {

// A text shaded darker than its ground has no use for a shadow, which would only blur it.
bool drops_shadow(const TextLayers& layers, ImU32 colour, ImU32 shade, uint32_t under)
{
    return layers.count == 2 && shade != colour && colour_contrast(shade, 0xff000000u) < colour_contrast(under, 0xff000000u);
}

} // namespace

namespace {

// Of the opaque `unders`, the darkest: a shade darker than even that one has no use for a shadow.
uint32_t darkest_of(const uint32_t* unders, int count)
{
    uint32_t darkest = unders[0];
    double least = colour_contrast(darkest, 0xff000000u);
    for (int i = 1; i < count; ++i)
        if (const double c = colour_contrast(unders[i], 0xff000000u); c < least) {
            least = c;
            darkest = unders[i];
        }
    return darkest;
}

} // namespace

ImU32 text_colour_over_all(ImU32 colour, const uint32_t* unders, int count)
{
    if (count <= 1)
        return text_colour_over(colour, unders[0]);
    TextLayers layers;
    text_effect_layers(nullptr, 0.0f, ImVec2(0, 0), colour, ImVec2(1, 1), layers);
    uint32_t grounds[k_readable_grounds_max];
    count = std::min(count, k_readable_grounds_max);
    for (int i = 0; i < count; ++i)
        grounds[i] = layers.count == 9 ? colour_laid_over(text_effect_colour(colour), unders[i]) : unders[i];
    return readable_colour_on_all(colour, grounds, count);
}

void readable_text_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, const uint32_t* unders, int count,
                          TextLayers& out)
{
    const ImU32 shade = text_colour_over_all(colour, unders, count);
    text_effect_layers(font, font_size, pos, shade, ImVec2(1, 1), out);
    if (drops_shadow(out, colour, shade, darkest_of(unders, count))) {
        out.positions[0] = out.positions[1];
        out.colours[0] = out.colours[1];
        out.count = 1;
    }
}

void readable_text_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, uint32_t under, TextLayers& out)
{
    readable_text_layers(font, font_size, pos, colour, &under, 1, out);
}

void readable_split_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, float split_x,
                           const uint32_t* left_unders, int left_count, uint32_t right_under, TextLayers& out)
{
    const ImU32 left = text_colour_over_all(colour, left_unders, left_count),
                right = text_colour_over(colour, right_under);
    if (left == right) {
        readable_text_layers(font, font_size, pos, colour, left_unders, left_count, out);
        return;
    }
    TextLayers on_right;
    text_effect_layers(font, font_size, pos, right, ImVec2(1, 1), on_right);
    text_effect_layers(font, font_size, pos, left, ImVec2(1, 1), out);
    out.split_x = split_x;
    for (int i = 0; i < out.count; ++i)
        out.right_colours[i] = on_right.colours[i];
    // A side without its shadow draws nothing in the shadow's layer.
    if (drops_shadow(out, colour, left, darkest_of(left_unders, left_count)))
        out.colours[0] = 0;
    if (drops_shadow(on_right, colour, right, right_under))
        out.right_colours[0] = 0;
}

void readable_split_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, float split_x,
                           uint32_t left_under, uint32_t right_under, TextLayers& out)
{
    readable_split_layers(font, font_size, pos, colour, split_x, &left_under, 1, right_under, out);
}

void glyph_readable_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, const uint32_t* unders, int count,
                           TextLayers& out)
{
    count = std::clamp(count, 1, k_readable_grounds_max);
    const float cover = drawn_coverage(font, font_size);
    const ImU32 shade = readable_colour_on_all(colour, unders, count, cover);
    const uint32_t darkest = darkest_of(unders, count);
    auto dark = [darkest](ImU32 c) {
        return colour_contrast(colour_laid_over(c, darkest), 0xff000000u) <= colour_contrast(darkest, 0xff000000u);
    };
    if (cover < 1 && dark(shade)) {
        const ImU32 light = readable_colour_on_all(colour, unders, count, 1.0f);
        bool edged = !dark(light);
        for (int i = 0; i < count && edged; ++i) {
            const uint32_t edge = colour_laid_over(text_effect_colour(light), unders[i]);
            edged = glyph_contrast(light, edge, cover) >= k_readable_contrast + 0.05;
        }
        if (edged) {
            text_effect_layers(font, font_size, pos, light, ImVec2(1, 1), out);
            if (out.count != 9)
                outline_text_layers(font, font_size, pos, light, out);
            return;
        }
    }
    text_effect_layers(font, font_size, pos, shade, ImVec2(1, 1), out);
    if (dark(shade)) {
        out.positions[0] = pos;
        out.colours[0] = shade;
        out.count = 1;
        return;
    }
    if (out.count != 9 && shade != colour)
        outline_text_layers(font, font_size, pos, shade, out);
}

void outline_text_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, TextLayers& out)
{
    out.font = font;
    out.size = font_size;
    int n = 0;
    for (const ImVec2& o : k_outline_offsets) {
        out.positions[n] = ImVec2(pos.x + o.x, pos.y + o.y);
        out.colours[n++] = text_effect_colour(colour);
    }
    out.positions[n] = pos;
    out.colours[n++] = colour;
    out.count = n;
}

// [SECTION] Kept text

namespace {

GlyphGuard::Entry guard_entry(const ImFont* font, ImWchar c)
{
    GlyphGuard::Entry e;
    e.c = c;
    if (const ImFontGlyph* g = font->FindGlyph(c)) {
        e.present = true;
        std::memcpy(&e.glyph, g, sizeof e.glyph);
    } else {
        std::memset(&e.glyph, 0, sizeof e.glyph);
    }
    return e;
}

bool same_entry(const GlyphGuard::Entry& a, const GlyphGuard::Entry& b)
{
    return a.present == b.present && std::memcmp(&a.glyph, &b.glyph, sizeof a.glyph) == 0;
}

void start_generation(GlyphGuard& guard, const ImFont* font)
{
    guard.font = font;
    guard.font_size = font ? font->FontSize : 0.0f;
    guard.entries.clear();
    std::fill(guard.noted.begin(), guard.noted.end(), 0);
    ++guard.generation;
}

// Adds the characters of a text being kept to the guard, each once.
void note_glyphs(GlyphGuard& guard, const ImFont* font, const std::vector<ImWchar>& chars)
{
    for (const ImWchar c : chars) {
        const uint32_t code = static_cast<uint32_t>(c);
        if (code < 0x10000u) {
            if (guard.noted.empty())
                guard.noted.assign(0x10000u / 64u, 0);
            uint64_t& word = guard.noted[code / 64u];
            const uint64_t bit = uint64_t(1) << (code % 64u);
            if (word & bit)
                continue;
            word |= bit;
        } else if (std::any_of(guard.entries.begin(), guard.entries.end(),
                               [&](const GlyphGuard::Entry& e) { return e.c == c; })) {
            continue;
        }
        guard.entries.push_back(guard_entry(font, c));
    }
}

// The inputs that a replay compares, resolved as add_text_layers resolves them.
struct ResolvedInputs {
    const ImFont* font;
    float size;
    ImVec2 clip_min, clip_max;
};
ResolvedInputs resolve(ImDrawList* dl, const TextLayers& layers)
{
    ResolvedInputs r;
    r.font = layers.font ? layers.font : ImGui::GetFont();
    r.size = layers.size == 0.0f ? dl->_Data->FontSize : layers.size;
    r.clip_min = dl->GetClipRectMin();
    r.clip_max = dl->GetClipRectMax();
    return r;
}

} // namespace

void check_glyph_guard(GlyphGuard& guard, const ImFont* font)
{
    if (!font)
        font = ImGui::GetFont();
    guard.checked_context = ImGui::GetCurrentContext();
    guard.checked_frame = ImGui::GetFrameCount();
    if (guard.font != font || !same_float(guard.font_size, font ? font->FontSize : 0.0f)) {
        start_generation(guard, font);
        return;
    }
    for (const GlyphGuard::Entry& e : guard.entries)
        if (!same_entry(e, guard_entry(font, e.c))) {
            start_generation(guard, font);
            return;
        }
}

bool replay_text_layers(ImDrawList* draw_list, const TextLayers& layers, std::string_view text,
                        const TextLayersCache& cache, const GlyphGuard& guard)
{
    if (!cache.valid || cache.guard != &guard || cache.generation != guard.generation || !draw_list ||
        guard.checked_context != ImGui::GetCurrentContext() || guard.checked_frame != ImGui::GetFrameCount())
        return false;
    const ResolvedInputs in = resolve(draw_list, layers);
    if (in.font != cache.font || in.font != guard.font || !same_float(in.size, cache.size) ||
        !same_vec(in.clip_min, cache.clip_min) || !same_vec(in.clip_max, cache.clip_max) ||
        layers.count != cache.count || layers.unclipped != cache.unclipped || text != cache.text)
        return false;
    for (int i = 0; i < layers.count; ++i)
        if (!same_vec(layers.positions[i], cache.positions[i]) || layers.colours[i] != cache.colours[i])
            return false;
    if (!same_float(layers.split_x, cache.split_x))
        return false;
    if (layers.split_x != FLT_MAX)
        for (int i = 0; i < layers.count; ++i)
            if (layers.right_colours[i] != cache.right_colours[i])
                return false;

    const ImDrawVert* source = cache.vertices.data();
    const FontTexture texture(draw_list, in.font);
    for (int i = 0; i < layers.count; ++i) {
        const int quads = cache.quads[i];
        if (quads < 0)
            continue;
        LayerWriter w(draw_list, static_cast<int>(text.size()));
        if (quads > 0) // an empty kept list has no data pointer at all
            std::memcpy(w.vtx_write, source, static_cast<size_t>(quads) * 4 * sizeof(ImDrawVert));
        w.vtx_write += quads * 4;
        source += quads * 4;
        w.quad_indices(quads);
        w.finish();
    }
    return true;
}

void record_text_layers(ImDrawList* draw_list, const TextLayers& layers, std::string_view text, int first_vertex,
                        const int* layer_quads, TextLayersCache& cache, GlyphGuard& guard)
{
    cache.valid = false;
    if (!draw_list || layers.count <= 0 || layers.count > k_text_effect_max_layers)
        return;
    const ResolvedInputs in = resolve(draw_list, layers);
    if (guard.font != in.font || guard.checked_context != ImGui::GetCurrentContext() ||
        guard.checked_frame != ImGui::GetFrameCount())
        check_glyph_guard(guard, in.font);
    int total = 0;
    for (int i = 0; i < layers.count; ++i)
        total += std::max(0, layer_quads[i]);
    if (first_vertex < 0 || first_vertex + total * 4 != draw_list->VtxBuffer.Size)
        return; // not what add_text_layers alone wrote
    GlyphScratch& scratch = glyph_scratch();
    const bool looked_up = scratch.font == in.font && scratch.text == text.data() && scratch.size == text.size();
    if (!(looked_up ? scratch.single_line : collect_glyphs(in.font, text.data(), text.data() + text.size(), scratch)))
        return;
    if (guard.entries.size() + scratch.chars.size() > k_glyph_guard_max)
        start_generation(guard, in.font); // the older kept texts are made again when next drawn
    note_glyphs(guard, in.font, scratch.chars);

    cache.text.assign(text.data(), text.size());
    cache.font = in.font;
    cache.size = in.size;
    cache.clip_min = in.clip_min;
    cache.clip_max = in.clip_max;
    cache.count = layers.count;
    cache.unclipped = layers.unclipped;
    cache.split_x = layers.split_x;
    for (int i = 0; i < layers.count; ++i) {
        cache.positions[i] = layers.positions[i];
        cache.colours[i] = layers.colours[i];
        cache.right_colours[i] = layers.right_colours[i];
        cache.quads[i] = layer_quads[i];
    }
    const ImDrawVert* vertices = draw_list->VtxBuffer.Data;
    cache.vertices.assign(vertices + first_vertex, vertices + draw_list->VtxBuffer.Size);
    cache.guard = &guard;
    cache.generation = guard.generation;
    cache.valid = true;
}

void draw_text_effect(ImDrawList* draw_list, ImFont* font, float font_size, ImVec2 pos, ImU32 colour,
                      std::string_view text, TextLayersCache& cache, GlyphGuard& guard)
{
    if (!draw_list || text.empty())
        return;
    TextLayers layers;
    text_effect_layers(font, font_size, pos, colour, ImVec2(1, 1), layers);
    draw_text_layers(draw_list, layers, text, cache, guard);
}

void draw_text_layers(ImDrawList* draw_list, const TextLayers& layers, std::string_view text, TextLayersCache& cache,
                      GlyphGuard& guard)
{
    if (!draw_list || text.empty())
        return;
    if (replay_text_layers(draw_list, layers, text, cache, guard))
        return;
    int quads[k_text_effect_max_layers];
    const int first = draw_list->VtxBuffer.Size;
    if (add_text_layers(draw_list, layers, text, quads))
        record_text_layers(draw_list, layers, text, first, quads, cache, guard);
    else
        cache.valid = false;
}
