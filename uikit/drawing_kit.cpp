// Small drawing routines shared by the windows and the options.
//
// [SECTION] Window state
// [SECTION] Measuring and layout
// [SECTION] Tooltips
// [SECTION] Buttons
// [SECTION] Text
// [SECTION] Kept text
// [SECTION] Kept geometry
// [SECTION] Choice buttons
// [SECTION] Notices and styles
// [SECTION] Fight names
#include "uikit/drawing_kit.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include <imgui_internal.h>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "services/companion_link.h"

// [SECTION] Window state

uint8_t g_test_mode = 0;
ImFont* g_number_font = nullptr;

// [SECTION] Measuring and layout

float measure_text_width(ImFont* font, std::string_view text)
{
    if (!font)
        font = ImGui::GetFont();
    if (!font || text.empty())
        return 0.0f;
    return font->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

namespace {

// The fitted forms of the last long texts: a title is drawn every frame at the same width, and its
// fitting measures the whole text about log n times. Keyed by everything the measuring reads.
struct FittedText {
    std::string text;
    std::string fitted;
    const ImFont* font = nullptr;
    float font_size = 0.0f;
    float max_width = 0.0f;
    int glyphs = 0;
    uint64_t used = 0;
};
constexpr size_t k_fitted_cache_size = 16;
constexpr size_t k_fitted_min_length = 128; // shorter texts are fitted faster than looked up
FittedText g_fitted[k_fitted_cache_size];
uint64_t g_fitted_clock = 0;

std::string fit_to_width(ImFont* font, std::string_view text, float max_width);

} // namespace

std::string ellipsize_to_width(ImFont* font, std::string_view text, float max_width)
{
    if (text.size() < k_fitted_min_length)
        return fit_to_width(font, text, max_width);
    const ImFont* measured = font ? font : ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const int glyphs = measured ? measured->Glyphs.Size : 0;
    FittedText* oldest = &g_fitted[0];
    for (FittedText& f : g_fitted) {
        if (f.font == measured && f.font_size == size && f.max_width == max_width && f.glyphs == glyphs &&
            f.text == text) {
            f.used = ++g_fitted_clock;
            return f.fitted;
        }
        if (f.used < oldest->used)
            oldest = &f;
    }
    oldest->fitted = fit_to_width(font, text, max_width);
    oldest->text.assign(text.data(), text.size());
    oldest->font = measured;
    oldest->font_size = size;
    oldest->max_width = max_width;
    oldest->glyphs = glyphs;
    oldest->used = ++g_fitted_clock;
    return oldest->fitted;
}

namespace {

std::string fit_to_width(ImFont* font, std::string_view text, float max_width)
{
    if (measure_text_width(font, text) <= max_width)
        return std::string(text);
    // The candidates are every shorter prefix of at least one character that ends at a character
    // boundary, its trailing blanks dropped, followed by "...": dots alone would not say what was cut.
    // A longer prefix is never narrower (advances are not negative), so the longest candidate that
    // fits is found by halving: log n measurements instead of n.
    std::vector<uint32_t> cuts; // prefix lengths, ascending; the whole text is not among them
    cuts.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            cuts.push_back(static_cast<uint32_t>(i));
    std::string candidate;
    const auto fits = [&](size_t index) {
        size_t end = cuts[index];
        while (end > 0 && text[end - 1] == ' ')
            --end;
        candidate.assign(text.data(), end);
        candidate += "...";
        return measure_text_width(font, candidate) <= max_width;
    };
    if (cuts.size() < 2 || !fits(1))
        return {};
    size_t good = 1;               // fits
    size_t bad = cuts.size();      // first index known not to fit (or past the end)
    while (bad - good > 1) {
        const size_t mid = good + (bad - good) / 2;
        if (fits(mid))
            good = mid;
        else
            bad = mid;
    }
    fits(good);
    return candidate;
}

} // namespace

std::string ellipsize_to_screen(std::string_view text, float share)
{
    const float room = share * ImGui::GetIO().DisplaySize.x;
    return room > 0.0f ? ellipsize_to_width(nullptr, text, std::max(1.0f, room)) : std::string(text);
}

float measure_button_width(const char* label)
{
    return ImGui::CalcTextSize(label ? label : "", nullptr, false).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

void same_line_if_fits(float next_item_width)
{
    const float right = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + next_item_width;
    if (right <= ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x)
        ImGui::SameLine();
}

// [SECTION] Tooltips

void begin_tooltip()
{
    const ImVec2 own = ImGui::GetStyle().WindowPadding;
    if (own.x >= 2.0f && own.y >= 2.0f) {
        ImGui::BeginTooltip();
        return;
    }
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding,
                        ImVec2(std::max(own.x, k_tooltip_least_padding_x), std::max(own.y, k_tooltip_least_padding_y)));
    ImGui::BeginTooltip();
    ImGui::PopStyleVar();
}

void draw_tooltip(std::string_view text)
{
    begin_tooltip();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::EndTooltip();
}

// [SECTION] Buttons

namespace {

constexpr ImU32 k_icon_button_hover_fill = 0x18ffffff;
constexpr ImU32 k_icon_button_held_fill = 0x28ffffff;
constexpr ImU32 k_icon_shadow = 0xc8000000;
constexpr ImU32 k_icon_shadow_fairy = 0xd2601e46;
constexpr ImU32 k_icon_colour = 0xff34b6e6;
constexpr ImU32 k_icon_colour_hovered = 0xff8ce6ff;
constexpr ImU32 k_icon_colour_fairy = 0xffdeb0ff;
constexpr ImU32 k_icon_colour_fairy_hovered = 0xffffffff;
constexpr ImU32 k_gear_button_hover_fill = 0x1effffff;

} // namespace

bool draw_icon_button(const char* id, int32_t icon, float size, const char* tooltip)
{
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(size, size));
    const bool hovered = ImGui::IsItemHovered();
    const bool held = ImGui::IsItemActive();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(p.x + size, p.y + size);
    if (hovered)
        dl->AddRectFilled(p, q, held ? k_icon_button_held_fill : k_icon_button_hover_fill, 3.0f, k_round_all_corners);
    const ImVec2 c(p.x + 0.5f * size, p.y + 0.5f * size);
    const float r = 0.36f * size;
    const bool fairy = g_fairy_look != 0;
    draw_vector_icon(dl, icon, ImVec2(c.x + 0.8f, c.y + 0.8f), r, fairy ? k_icon_shadow_fairy : k_icon_shadow);
    ImU32 colour = fairy ? k_icon_colour_fairy : k_icon_colour;
    if (hovered)
        colour = fairy ? k_icon_colour_fairy_hovered : k_icon_colour_hovered;
    draw_vector_icon(dl, icon, c, r, colour);
    if (hovered && tooltip) {
        begin_tooltip();
        ImGui::TextUnformatted(tooltip);
        ImGui::EndTooltip();
    }
    return clicked;
}

bool draw_gear_button(ImU32 colour)
{
    const float d = ImGui::GetFrameHeight();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("##set", ImVec2(d, d));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (ImGui::IsItemHovered())
        dl->AddRectFilled(p, ImVec2(p.x + d, p.y + d), k_gear_button_hover_fill, 4.0f, k_round_all_corners);
    const ImVec2 c(p.x + 0.5f * d, p.y + 0.5f * d);
    const float h = 0.3f * d;
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * 3.14159265358979f / 4.0f;
        const ImVec2 dir(std::cos(a), std::sin(a));
        dl->AddLine(ImVec2(c.x + dir.x * 0.8f * h, c.y + dir.y * 0.8f * h),
                    ImVec2(c.x + dir.x * 1.35f * h, c.y + dir.y * 1.35f * h), colour, 0.13f * d);
    }
    dl->AddCircle(c, h, colour, 16, 0.12f * d);
    dl->AddCircleFilled(c, 0.35f * h, colour, 12);
    return clicked;
}

// [SECTION] Text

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

// What a kept text is compared by: its font and size, the clip rectangle, every layer's position and
// colour bit for bit, and the text.
bool same_float(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_vec(ImVec2 a, ImVec2 b) { return same_float(a.x, b.x) && same_float(a.y, b.y); }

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
                                     split ? layers.split_x : FLT_MAX, split ? layers.right_colours[i] : 0u);
        else
            draw_list->AddText(font, size, layers.positions[i], layers.colours[i], begin, end);
        if (layer_quads)
            layer_quads[i] = quads;
    }
    return single_line;
}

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

ImU32 text_colour_over(ImU32 colour, uint32_t under)
{
    TextLayers layers;
    text_effect_layers(nullptr, 0.0f, ImVec2(0, 0), colour, ImVec2(1, 1), layers);
    // The outline, where the effect draws one, is what the text reads against.
    const uint32_t ground = layers.count == 9 ? colour_laid_over(text_effect_colour(colour), under) : under;
    if (colour_contrast(colour_laid_over(colour, ground), ground) >= k_readable_contrast)
        return colour;
    return readable_colour(colour, ground);
}

bool text_reads_over(ImU32 colour, uint32_t under) { return text_colour_over(colour, under) == colour; }

void draw_text_effect_over(ImDrawList* draw_list, ImFont* font, float font_size, ImVec2 pos, ImU32 colour,
                           std::string_view text, uint32_t under)
{
    if (!draw_list || text.empty())
        return;
    TextLayers layers;
    text_effect_layers(font, font_size, pos, colour, ImVec2(1, 1), layers);
    const uint32_t edged = colour_laid_over(text_effect_colour(colour), under);
    const ImU32 shade = text_colour_over(colour, under);
    if (layers.count != 9 && shade != colour &&
        colour_contrast(colour_laid_over(colour, edged), edged) >= k_readable_contrast) {
        // A light text on a light ground: its outline is what it reads against.
        int n = 0;
        for (const ImVec2& o : k_outline_offsets) {
            layers.positions[n] = ImVec2(pos.x + o.x, pos.y + o.y);
            layers.colours[n++] = text_effect_colour(colour);
        }
        layers.positions[n] = pos;
        layers.colours[n++] = colour;
        layers.count = n;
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
    for (int i = 1; i < count; ++i)
        if (colour_contrast(unders[i], 0xff000000u) < colour_contrast(darkest, 0xff000000u))
            darkest = unders[i];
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

namespace {

// One character of UTF-8 text at `i`: its code point and byte length (a malformed byte counts alone).
size_t utf8_char(std::string_view s, size_t i, uint32_t& cp)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (i + n > s.size())
        n = 1;
    for (size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80)
            n = 1;
    if (n == 1) {
        cp = c;
        return 1;
    }
    cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (b(i + k) & 0x3F);
    return n;
}

// Chinese, Japanese and Korean text has no blanks between its words: a line may break before or
// after any of these characters (with the exceptions below).
bool wide_character(uint32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Closing brackets and quotes, punctuation and "%" stay on the line of the character before them.
bool stays_with_previous(uint32_t c)
{
    static constexpr uint32_t k_marks[] = {')', ']', '}', ',', '.', ';', ':', '!', '?', '%', 0x2019, 0x201D,
                                           0x2026, 0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011,
                                           0x3015, 0x3017, 0x30FC, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E,
                                           0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D};
    return std::find(std::begin(k_marks), std::end(k_marks), c) != std::end(k_marks);
}

// Opening brackets and quotes stay on the line of the character after them.
bool stays_with_next(uint32_t c)
{
    static constexpr uint32_t k_marks[] = {'(', '[', '{', 0x2018, 0x201C, 0x201E, 0x3008, 0x300A, 0x300C,
                                           0x300E, 0x3010, 0x3014, 0x3016, 0xFF08, 0xFF3B, 0xFF5B};
    return std::find(std::begin(k_marks), std::end(k_marks), c) != std::end(k_marks);
}

// The word after a number and a blank is its unit ("100 %", "3 s", "5 Sekunden", "3 秒"): the blank
// between them is no place for a line break.
bool unit_after_number(std::string_view word)
{
    if (word.empty())
        return false;
    if (word[0] == '%')
        return true;
    uint32_t first = 0;
    utf8_char(word, 0, first);
    if (wide_character(first))
        return true; // a Chinese counter or unit
    size_t letters = 0;
    while (letters < word.size() && std::isalpha(static_cast<unsigned char>(word[letters])))
        ++letters;
    if (letters == 0 || (letters < word.size() && static_cast<unsigned char>(word[letters]) >= 0x80))
        return false;
    static constexpr std::string_view k_units[] = {"s",       "ms",       "min",     "h",        "px",
                                                   "k",       "M",        "Mio",     "x",        "Sek",
                                                   "Sekunde", "Sekunden", "Minute",  "Minuten",  "sec",
                                                   "second",  "seconds",  "minute",  "minutes"};
    const std::string_view unit = word.substr(0, letters);
    return std::find(std::begin(k_units), std::end(k_units), unit) != std::end(k_units);
}

bool ends_in_digit(std::string_view s) { return !s.empty() && s.back() >= '0' && s.back() <= '9'; }

// A piece of a paragraph that no line break divides, and whether a blank stands before it.
struct WrapPiece {
    std::string_view text;
    bool blank_before = false;
};

// The pieces of one paragraph (a text without line breaks).
void split_pieces(std::string_view text, std::vector<WrapPiece>& out)
{
    size_t start = 0, i = 0;
    bool blank = false;
    uint32_t prev = 0;
    const auto close = [&](size_t end, bool next_blank) {
        if (end > start)
            out.push_back({text.substr(start, end - start), blank});
        blank = next_blank;
    };
    while (i < text.size()) {
        if (text[i] == ' ') {
            size_t j = i;
            while (j < text.size() && text[j] == ' ')
                ++j;
            size_t word_end = j;
            while (word_end < text.size() && text[word_end] != ' ')
                ++word_end;
            const std::string_view before = text.substr(start, i - start);
            if (i > start && j < text.size() && ends_in_digit(before) &&
                unit_after_number(text.substr(j, word_end - j))) {
                i = j; // the blank stays inside the piece
                prev = ' ';
                continue;
            }
            close(i, true);
            start = i = j;
            prev = ' ';
            continue;
        }
        uint32_t c = 0;
        const size_t n = utf8_char(text, i, c);
        const bool digit_before = prev >= '0' && prev <= '9';
        if (i > start && prev != ' ' && (wide_character(prev) || wide_character(c)) && !stays_with_previous(c) &&
            !stays_with_next(prev) && !digit_before) {
            close(i, false);
            start = i;
        }
        prev = c;
        i += n;
    }
    close(text.size(), false);
}

} // namespace

std::string wrap_text_lines(std::string_view text, float width, const std::function<float(std::string_view)>& measure)
{
    std::string out;
    std::vector<WrapPiece> pieces;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        if (at > 0)
            out += '\n';
        pieces.clear();
        split_pieces(text.substr(at, end - at), pieces);
        // Widths add up: ImGui places each glyph at the sum of the advances before it.
        float line = 0;
        bool line_empty = true;
        for (const WrapPiece& p : pieces) {
            const float w = measure(p.text);
            const float gap = p.blank_before && !line_empty ? measure(" ") : 0.0f;
            if (!line_empty && line + gap + w > width + 0.01f) {
                out += '\n';
                line = 0;
                line_empty = true;
            }
            if (line_empty && w > width + 0.01f) {
                // Wider than the whole line: broken between its characters instead of cut. A closing
                // mark does not start the next line nor an opening one end this one: the character
                // before the break goes down with it, as long as the line keeps one.
                size_t last_at = 0; // where the line's last character starts in `out`
                float last_width = 0;
                uint32_t last = 0;
                int on_line = 0;
                for (size_t i = 0; i < p.text.size();) {
                    uint32_t c = 0;
                    const size_t n = utf8_char(p.text, i, c);
                    const float cw = measure(p.text.substr(i, n));
                    if (!line_empty && line + cw > width + 0.01f) {
                        if (on_line >= 2 && (stays_with_previous(c) || stays_with_next(last))) {
                            out.insert(last_at, 1, '\n');
                            ++last_at;
                            line = last_width;
                            on_line = 1;
                        } else {
                            out += '\n';
                            line = 0;
                            on_line = 0;
                        }
                    }
                    last_at = out.size();
                    last_width = cw;
                    last = c;
                    ++on_line;
                    out.append(p.text.data() + i, n);
                    line += cw;
                    line_empty = false;
                    i += n;
                }
                continue;
            }
            if (!line_empty && p.blank_before) {
                out += ' ';
                line += gap;
            }
            out.append(p.text.data(), p.text.size());
            line += w;
            line_empty = false;
        }
        at = end + 1;
    }
    return out;
}

void draw_wrapped_text(std::string_view text, float wrap_pos_x)
{
    // ImGui's own wrapping also breaks after a full stop or a quote mark (splitting "2.0") and at the
    // blank of "100 %"; the lines are broken here and drawn unwrapped.
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const float width = ImGui::CalcWrapWidthForPos(ImGui::GetCursorScreenPos(), std::max(0.0f, wrap_pos_x));
    const std::string lines = wrap_text_lines(text, width, [font, size](std::string_view s) {
        return font->CalcTextSizeA(size, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
    });
    ImGui::PushTextWrapPos(-1.0f);
    ImGui::TextUnformatted(lines.c_str(), lines.c_str() + lines.size());
    ImGui::PopTextWrapPos();
}

void draw_translated_text_wrapped(const char* german) { draw_wrapped_text(translate(german)); }

void draw_help_text(const char* german)
{
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.588f, 0.588f, 0.604f, 1.0f));
    draw_translated_text_wrapped(german);
    ImGui::PopStyleColor();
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

// [SECTION] Kept geometry

namespace {

DrawListState draw_list_state(const ImDrawList* dl)
{
    DrawListState s;
    s.clip_rect = dl->_CmdHeader.ClipRect;
    s.texture = dl->_CmdHeader.TextureId;
    s.flags = static_cast<int>(dl->Flags);
    s.fringe_scale = dl->_FringeScale;
    if (const ImDrawListSharedData* d = dl->_Data) {
        s.white_pixel = d->TexUvWhitePixel;
        s.line_uvs = d->TexUvLines;
        s.curve_tolerance = d->CurveTessellationTol;
        s.circle_error = d->CircleSegmentMaxError;
    }
    return s;
}

bool same_state(const DrawListState& a, const DrawListState& b)
{
    return std::memcmp(&a.clip_rect, &b.clip_rect, sizeof a.clip_rect) == 0 && a.texture == b.texture &&
           a.flags == b.flags && same_float(a.fringe_scale, b.fringe_scale) &&
           same_vec(a.white_pixel, b.white_pixel) && a.line_uvs == b.line_uvs &&
           same_float(a.curve_tolerance, b.curve_tolerance) && same_float(a.circle_error, b.circle_error);
}

} // namespace

GeometryMark mark_geometry(ImDrawList* draw_list)
{
    GeometryMark m;
    m.vertices = draw_list->VtxBuffer.Size;
    m.indices = draw_list->IdxBuffer.Size;
    m.commands = draw_list->CmdBuffer.Size;
    m.current_index = draw_list->_VtxCurrentIdx;
    m.state = draw_list_state(draw_list);
    return m;
}

void keep_geometry(ImDrawList* draw_list, const GeometryMark& mark, int reserve_slack, KeptGeometry& kept)
{
    kept.valid = false;
    const int vertices = draw_list->VtxBuffer.Size - mark.vertices;
    const int indices = draw_list->IdxBuffer.Size - mark.indices;
    if (draw_list->CmdBuffer.Size != mark.commands || vertices < 0 || indices < 0 ||
        draw_list->_VtxCurrentIdx - mark.current_index != static_cast<unsigned int>(vertices) ||
        !same_state(mark.state, draw_list_state(draw_list)))
        return;
    kept.vertices.assign(draw_list->VtxBuffer.Data + mark.vertices, draw_list->VtxBuffer.Data + mark.vertices + vertices);
    kept.indices.assign(draw_list->IdxBuffer.Data + mark.indices, draw_list->IdxBuffer.Data + mark.indices + indices);
    kept.first_index = mark.current_index;
    kept.state = mark.state;
    kept.reserve_slack = std::max(0, reserve_slack);
    kept.valid = true;
}

bool replay_geometry(ImDrawList* draw_list, const KeptGeometry& kept)
{
    if (!kept.valid || !draw_list || !same_state(kept.state, draw_list_state(draw_list)))
        return false;
    const int vertices = static_cast<int>(kept.vertices.size());
    const int indices = static_cast<int>(kept.indices.size());
    const unsigned int base = draw_list->_VtxCurrentIdx;
    // Drawn piece by piece, no reservation would have wrapped the indices (or started a command)
    // below this; past it, the piece is drawn again.
    if (sizeof(ImDrawIdx) == 2 && base + static_cast<unsigned int>(vertices + kept.reserve_slack) >= 0x10000u)
        return false;
    if (vertices == 0 && indices == 0)
        return true;
    draw_list->PrimReserve(indices, vertices);
    std::memcpy(draw_list->_VtxWritePtr, kept.vertices.data(), sizeof(ImDrawVert) * static_cast<size_t>(vertices));
    ImDrawIdx* out = draw_list->_IdxWritePtr;
    if (base == kept.first_index) { // where it was drawn: most frames draw the same list
        std::memcpy(out, kept.indices.data(), sizeof(ImDrawIdx) * static_cast<size_t>(indices));
    } else {
        const unsigned int shift = base - kept.first_index; // modulo the index width, as the indices wrap
        for (int i = 0; i < indices; ++i)
            out[i] = static_cast<ImDrawIdx>(kept.indices[static_cast<size_t>(i)] + shift);
    }
    draw_list->_VtxWritePtr += vertices;
    draw_list->_IdxWritePtr += indices;
    draw_list->_VtxCurrentIdx += static_cast<unsigned int>(vertices);
    return true;
}

// [SECTION] Choice buttons

float measure_choice_row_width(const std::vector<KeyChoice>& choices)
{
    float width = 0.0f;
    for (const KeyChoice& c : choices)
        width += measure_button_width(c.label.c_str());
    return width;
}

bool draw_choice_buttons(const char* id, char* buffer, size_t buffer_size, const std::vector<KeyChoice>& choices,
                         const MeterPalette& palette)
{
    if (choices.empty() || !buffer || buffer_size == 0)
        return false;
    const char* clicked_key = nullptr;
    ImGui::PushID(id);
    for (size_t i = 0; i < choices.size(); ++i) {
        const KeyChoice& c = choices[i];
        const bool selected = c.key && std::strcmp(c.key, buffer) == 0;
        if (i > 0)
            ImGui::SameLine(0.0f, 0.0f);
        ImGui::PushID(int(i));
        ImGui::PushStyleColor(ImGuiCol_Button, selected ? palette.active_button : palette.button);
        ImGui::PushStyleColor(ImGuiCol_Text, selected ? palette.text : palette.dim_text);
        if (ImGui::SmallButton(c.label.c_str()) && c.key)
            clicked_key = c.key;
        ImGui::PopStyleColor(2);
        ImGui::PopID();
    }
    ImGui::PopID();
    if (!clicked_key)
        return false;
    copy_line_bounded(buffer, buffer_size, clicked_key);
    mark_settings_dirty();
    update_view_request_path();
    return true;
}

// [SECTION] Notices and styles

namespace {

const ImVec4 k_notice_message_colour(1.0f, 0.839f, 0.627f, 1.0f);
constexpr ImU32 k_notice_bar_colour = 0xff6ebeff;

struct StyleColourValue {
    ImGuiCol index;
    ImU32 value;
};

// The sliders' grab is a dark gold: the light value text that ImGui draws across it reads on it.
constexpr StyleColourValue k_dark_window_colours[k_dark_window_colour_count] = {
    {ImGuiCol_WindowBg, 0xfa1b1818},         {ImGuiCol_ChildBg, 0x00000000},
    {ImGuiCol_Border, 0xff5c5656},           {ImGuiCol_FrameBg, 0xff343030},
    {ImGuiCol_FrameBgHovered, 0xff484242},   {ImGuiCol_FrameBgActive, 0xff2e4850},
    {ImGuiCol_CheckMark, 0xff40ccff},        {ImGuiCol_SliderGrab, 0xff1a749a},
    {ImGuiCol_SliderGrabActive, 0xff1c78a0}, {ImGuiCol_Button, 0xff383434},
    {ImGuiCol_ButtonHovered, 0xff2c4a54},    {ImGuiCol_ButtonActive, 0xff185c78},
    {ImGuiCol_Header, 0xff16546e},           {ImGuiCol_HeaderHovered, 0xff1e3c48},
    {ImGuiCol_PopupBg, 0xff181414},          {ImGuiCol_Text, 0xffe8e8e8},
    {ImGuiCol_Separator, 0xff4c4646},
};

} // namespace

void draw_missing_addon_notice(const MeterPalette& palette, std::string_view message, const char* address,
                               const char* id)
{
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 8.0f);
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(0.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, k_notice_message_colour);
    ImGui::TextUnformatted(message.data(), message.data() + message.size());
    ImGui::PopStyleColor();
    ImGui::PushStyleColor(ImGuiCol_Text, palette.dim_text);
    ImGui::TextUnformatted(address ? address : "");
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    ImGui::PushID(id ? id : "");
    const std::string label = translate("Link kopieren");
    if (ImGui::SmallButton(label.c_str())) {
        ImGui::SetClipboardText(address ? address : "");
        show_toast(translate("Link kopiert"));
    }
    ImGui::PopID();
    ImGui::EndGroup();
    const float bottom = ImGui::GetItemRectMax().y;
    ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + 3.0f, bottom), k_notice_bar_colour);
}

void push_dark_window_style()
{
    for (const StyleColourValue& c : k_dark_window_colours)
        ImGui::PushStyleColor(c.index, c.value);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
}

void push_opaque_popup_background()
{
    ImVec4 c = ImGui::GetStyleColorVec4(ImGuiCol_PopupBg);
    c.w = 1.0f;
    ImGui::PushStyleColor(ImGuiCol_PopupBg, c);
}

// [SECTION] Fight names

std::string format_fight_name(const FightEntry& entry)
{
    if (entry.kind == 2)
        return format_translated("Trash \xC2\xB7 {} K\xC3\xA4mpfe", std::to_string(entry.merged), "");
    return translate(entry.name.c_str());
}
