// How a text looks where the windows draw it: the `tfx` effect (shadow or outline) and its layers,
// the shade in which a text reads on the ground under it, and kept text, which replays a text's
// vertices while nothing it was drawn from has changed.
//
// [SECTION] Effects, layers and readable shades
// [SECTION] Kept text
//
// Colours are 0xAABBGGRR; g_fairy_look (uikit/palette.h) switches the text effect to the fairy
// colours. Render thread only; kept texts belong to their callers.
#pragma once
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

// [SECTION] Effects, layers and readable shades

// `text` with the `tfx` effect (0 plain, 1 shadow, 2 outline; the fairy look turns 0 into 2).
// font null: the current font.
void draw_text_effect(ImDrawList* draw_list, ImFont* font, float font_size, ImVec2 pos, ImU32 colour,
                      std::string_view text);
// The colour in which draw_text_effect's drawing of `colour` reads over the opaque `under` (its
// outline, where the effect draws one, counted as what it reads against): `colour` itself where it
// stands out by k_readable_contrast or more, else the nearest shade of its hue that does.
ImU32 text_colour_over(ImU32 colour, uint32_t under);
// Whether draw_text_effect's own drawing of `colour` reads over the opaque `under`.
bool text_reads_over(ImU32 colour, uint32_t under);
// draw_text_effect over the opaque colour `under`, so that the text reads: where `colour` stands out
// less than k_readable_contrast from what it lies on, a light text on a light ground gets an
// outline, any other text_colour_over's shade.
void draw_text_effect_over(ImDrawList* draw_list, ImFont* font, float font_size, ImVec2 pos, ImU32 colour,
                           std::string_view text, uint32_t under);
// One text drawn in layers (the effect's copies, then the text itself), each as AddText draws it.
inline constexpr int k_text_effect_max_layers = 9;
struct TextLayers {
    ImFont* font = nullptr; // null: the current font
    float size = 0;         // 0: the draw list's font size
    int count = 0;
    ImVec2 positions[k_text_effect_max_layers];
    ImU32 colours[k_text_effect_max_layers] = {};
    // Every glyph is written, none dropped against the clip rectangle (for text that is moved after
    // it is written, such as turned text; a text with a line break is clipped all the same).
    bool unclipped = false;
    // The glyphs whose middle lies at or right of `split_x` take `right_colours` (a text that a
    // bar's end divides), a shadow's or outline's copy of a glyph the side of its glyph; FLT_MAX:
    // none. A text with a line break is drawn in `colours` alone.
    float split_x = FLT_MAX;
    ImU32 right_colours[k_text_effect_max_layers] = {};
};
// The layers of the `tfx` effect for text at `pos`: the shadow at `shadow_offset` or the eight
// outline copies in the effect colour, then the text itself.
void text_effect_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, ImVec2 shadow_offset, TextLayers& out);
// The layers of the effect at `pos` for `colour` over the opaque `under`, in text_colour_over(colour,
// under); a text shaded darker than its ground goes without the shadow, which would only blur it.
void readable_text_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, uint32_t under, TextLayers& out);
// The same for a text that the edge at `split_x` divides (a bar ending under it): the glyphs whose
// middle lies left of the edge read over `left_under`, the others over `right_under`.
void readable_split_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, float split_x,
                           uint32_t left_under, uint32_t right_under, TextLayers& out);
// The same over a ground that changes under the text (a bar's gradient): the shade reads on each of
// the `count` opaque `unders` (at most k_readable_grounds_max), the shadow kept unless the shade is
// darker than the darkest of them; for a divided text, so does its left side on `left_unders`.
inline constexpr int k_readable_grounds_max = 8;
ImU32 text_colour_over_all(ImU32 colour, const uint32_t* unders, int count);
void readable_text_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, const uint32_t* unders, int count,
                          TextLayers& out);
void readable_split_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, float split_x,
                           const uint32_t* left_unders, int left_count, uint32_t right_under, TextLayers& out);
// The eight outline copies of the `tfx` outline around `colour` at `pos`, then the text itself,
// whatever the effect setting.
void outline_text_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, TextLayers& out);
// The layers of the effect at `pos` for a text whose own glyphs read on each of the `count` opaque
// `unders` (at most k_readable_grounds_max), not only through their shadow or outline: in
// readable_colour_on_all's shade of `colour`. A shade lighter than its grounds keeps the effect, and
// takes the outline where `colour` itself would not read there (a light text on a light ground); a
// shade darker than them goes without shadow and outline, which would only thicken it.
void glyph_readable_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, const uint32_t* unders, int count,
                           TextLayers& out);
// `text` drawn in `left`'s layers left of the edge at `split_x` and in `right`'s right of it (both
// made for the same font, size and position), each glyph on the side its middle lies on; the glyph
// the edge runs through gets its part on the other side again, cut at the edge, in that side's top
// colour, so that each half reads on its own ground.
void add_split_text_layers(ImDrawList* draw_list, const TextLayers& left, const TextLayers& right, float split_x,
                           std::string_view text);
// `text` drawn once per layer, in order, each exactly as ImDrawList::AddText would draw it (the same
// vertices, indices and commands), with the glyphs looked up once for all layers and without
// AddText's per-call work. `layer_quads` (optional) receives each layer's glyph quads, -1 for a layer
// not drawn at all (transparent, or above or below the clip rectangle). False when nothing was drawn
// or the text has a line break (then drawn through AddText, which these counts do not describe).
bool add_text_layers(ImDrawList* draw_list, const TextLayers& layers, std::string_view text, int* layer_quads);
// [SECTION] Kept text
// A meter's texts stay the same for many frames while their glyph vertices cost the most of a row.
// A TextLayersCache keeps what add_text_layers wrote for one text together with every input:
// drawing the same text with the same layers, font, size and clip rectangle again copies the kept
// vertices (the draw list receives the same bytes and commands as from AddText). The glyphs are the
// one input that can change behind a text's back (a font atlas rebuilt between frames), so a
// GlyphGuard keeps a copy of every glyph its kept texts were made from; check_glyph_guard compares
// them with the font and starts a new generation on any difference. Replays need a guard checked in
// the same frame. Render thread only.

inline constexpr size_t k_glyph_guard_max = 2048;

// What a kept text (and the drawing kit's kept geometry) is compared by: its font and size, the clip
// rectangle, every layer's position and colour bit for bit, and the text.
inline bool same_float(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool same_vec(ImVec2 a, ImVec2 b) { return same_float(a.x, b.x) && same_float(a.y, b.y); }

struct GlyphGuard {
    struct Entry {
        ImWchar c = 0;
        bool present = false;
        ImFontGlyph glyph;
    };
    const ImFont* font = nullptr;
    float font_size = 0;
    uint32_t generation = 0;
    const ImGuiContext* checked_context = nullptr;
    int checked_frame = -1;
    std::vector<Entry> entries;  // each character once
    std::vector<uint64_t> noted; // one bit per character below 65536 that has an entry
};

struct TextLayersCache {
    bool valid = false;
    std::string text;
    const ImFont* font = nullptr;
    float size = 0;
    ImVec2 clip_min, clip_max;
    int count = 0;
    bool unclipped = false;
    float split_x = 0;
    ImVec2 positions[k_text_effect_max_layers];
    ImU32 colours[k_text_effect_max_layers] = {};
    ImU32 right_colours[k_text_effect_max_layers] = {};
    int quads[k_text_effect_max_layers] = {};
    std::vector<ImDrawVert> vertices;
    const GlyphGuard* guard = nullptr;
    uint32_t generation = 0;
};

// Once per frame before replaying texts of `font` (null: the current font) kept under this guard.
void check_glyph_guard(GlyphGuard& guard, const ImFont* font);
// Replays the kept vertices when every input equals the kept one; false (nothing drawn) otherwise.
bool replay_text_layers(ImDrawList* draw_list, const TextLayers& layers, std::string_view text,
                        const TextLayersCache& cache, const GlyphGuard& guard);
// Keeps the vertices from `first_vertex` to the end of the draw list, which add_text_layers has just
// written for these inputs (with its `layer_quads`), possibly moved in place by the caller.
void record_text_layers(ImDrawList* draw_list, const TextLayers& layers, std::string_view text, int first_vertex,
                        const int* layer_quads, TextLayersCache& cache, GlyphGuard& guard);
// draw_text_effect through a kept text.
void draw_text_effect(ImDrawList* draw_list, ImFont* font, float font_size, ImVec2 pos, ImU32 colour,
                      std::string_view text, TextLayersCache& cache, GlyphGuard& guard);
// `layers` drawn through a kept text.
void draw_text_layers(ImDrawList* draw_list, const TextLayers& layers, std::string_view text, TextLayersCache& cache,
                      GlyphGuard& guard);
