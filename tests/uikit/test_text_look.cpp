// Text layers and kept texts write exactly what ImDrawList::AddText writes: the same vertices,
// indices and commands, for any text, place, clip rectangle, colour and size, also where a draw list
// starts a new command for its 16-bit indices; a kept text replays only while all its inputs and
// the font's glyphs stay the same. The effects' copies and colours per `tfx` and look.
#include "tests/meter/headless_frame.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "uikit/drawing_kit.h"
#include "uikit/palette.h"
#include "uikit/text_look.h"

namespace {

// Everything a renderer reads from a draw list.
struct ListBytes {
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    struct Command {
        ImVec4 clip;
        ImTextureID texture;
        unsigned int vtx_offset, idx_offset, elements;
    };
    std::vector<Command> commands;
    unsigned int next_index = 0;

    // From vertex and index `from` on (the part before is the same filler in both lists).
    explicit ListBytes(const ImDrawList& dl, int from = 0)
        : vertices(dl.VtxBuffer.Data + from, dl.VtxBuffer.Data + dl.VtxBuffer.Size),
          indices(dl.IdxBuffer.Data + from / 4 * 6, dl.IdxBuffer.Data + dl.IdxBuffer.Size),
          next_index(dl._VtxCurrentIdx)
    {
        for (const ImDrawCmd& c : dl.CmdBuffer)
            commands.push_back({c.ClipRect, c.TextureId, c.VtxOffset, c.IdxOffset, c.ElemCount});
    }
    bool operator==(const ListBytes& o) const
    {
        if (vertices.size() != o.vertices.size() || indices.size() != o.indices.size() ||
            commands.size() != o.commands.size() || next_index != o.next_index)
            return false;
        if (!indices.empty() && std::memcmp(indices.data(), o.indices.data(), indices.size() * sizeof(ImDrawIdx)))
            return false;
        if (!vertices.empty() && std::memcmp(vertices.data(), o.vertices.data(), vertices.size() * sizeof(ImDrawVert)))
            return false;
        for (size_t i = 0; i < commands.size(); ++i)
            if (std::memcmp(&commands[i].clip, &o.commands[i].clip, sizeof(ImVec4)) ||
                commands[i].texture != o.commands[i].texture || commands[i].vtx_offset != o.commands[i].vtx_offset ||
                commands[i].idx_offset != o.commands[i].idx_offset || commands[i].elements != o.commands[i].elements)
                return false;
        return true;
    }
};

// A draw list of its own, set up as a window's: the shared data, one clip rectangle and the font texture.
struct OwnList {
    ImDrawList list;
    OwnList(ImVec4 clip, int prefill_vertices, bool vtx_offset) : list(ImGui::GetDrawListSharedData())
    {
        list._ResetForNewFrame();
        if (vtx_offset)
            list.Flags |= ImDrawListFlags_AllowVtxOffset;
        list.PushClipRect(ImVec2(clip.x, clip.y), ImVec2(clip.z, clip.w));
        list.PushTextureID(ImGui::GetIO().Fonts->TexID);
        // Zeroed filler quads, to bring the 16-bit index range near its end.
        const int quads = prefill_vertices / 4;
        if (quads == 0)
            return;
        list.PrimReserve(quads * 6, quads * 4);
        std::memset(static_cast<void*>(list._VtxWritePtr), 0, sizeof(ImDrawVert) * size_t(quads) * 4);
        std::memset(list._IdxWritePtr, 0, sizeof(ImDrawIdx) * size_t(quads) * 6);
        list._VtxWritePtr += quads * 4;
        list._IdxWritePtr += quads * 6;
        list._VtxCurrentIdx += unsigned(quads) * 4;
    }
};

// The layers drawn the plain way, one AddText each.
void reference_layers(ImDrawList& dl, const TextLayers& layers, const std::string& text)
{
    for (int i = 0; i < layers.count; ++i)
        dl.AddText(layers.font, layers.size, layers.positions[i], layers.colours[i], text.data(),
                   text.data() + text.size());
}

const std::vector<std::string> k_texts = {
    "Player Name 12",
    "39.017 (12,2 Mio, 5,0 %)",
    "J\xC3\xB6hn \xC2\xB7 \xE7\x8E\x8B",   // two-byte, two-byte and a glyph the font lacks
    "Tab\there\rCR\x01",                    // tab, a skipped carriage return, a control character
    "bad \xFF\xFE utf8 \xE2\x82",           // malformed and cut sequences
    "two\nlines",                           // drawn through AddText
    "a",
    std::string("nul\0inside", 10),
};

class TextLayersTest : public HeadlessFrame {
protected:
    void SetUp() override
    {
        HeadlessFrame::SetUp();
        saved_tfx = g_settings.tfx;
        begin_frame();
        font = ImGui::GetFont();
    }
    void TearDown() override
    {
        g_settings.tfx = saved_tfx;
        g_fairy_look = 0;
        HeadlessFrame::TearDown();
    }
    int32_t saved_tfx = 0;
    ImFont* font = nullptr;
};

} // namespace

TEST_F(TextLayersTest, EveryLayerIsWhatAddTextWrites)
{
    const ImVec4 clip(10, 10, 300, 200);
    const ImVec2 places[] = {{20.3f, 30.7f}, {-20.5f, 50},  {280, 60},    {40, -5.5f},
                             {40, 197.9f},   {40, 200.5f}, {40, -3000}, {320, 40}};
    const ImU32 colours[] = {0xffe8e8e8u, 0x80ffffffu, 0x00ffffffu};
    const float sizes[] = {0.0f, 13.0f, 20.5f};
    int index = 0;
    for (const std::string& text : k_texts)
        for (const ImVec2& at : places)
            for (const ImU32 colour : colours)
                for (const float size : sizes) {
                    const int effect = index++ % 4;
                    g_settings.tfx = effect % 3;
                    g_fairy_look = effect == 3;
                    TextLayers layers;
                    text_effect_layers(font, size, at, colour, ImVec2(1, 1), layers);
                    OwnList fast(clip, 0, false), plain(clip, 0, false);
                    add_text_layers(&fast.list, layers, text, nullptr);
                    reference_layers(plain.list, layers, text);
                    ASSERT_TRUE(ListBytes(fast.list) == ListBytes(plain.list))
                        << "text " << index << " at " << at.x << "," << at.y << " colour " << colour << " size "
                        << size << " effect " << effect;
                }
}

TEST_F(TextLayersTest, TheSixteenBitIndexEndIsReachedAsAddTextReachesIt)
{
    const ImVec4 clip(0, 0, 400, 100);
    // The text reserves 96 vertices: it fits, it just does not (a new command), it starts past the
    // end; without a renderer that takes offsets the indices wrap as ImGui wraps them.
    for (const bool vtx_offset : {true, false})
        for (const int prefill : {65436, 65440, 65500, 65540}) {
            TextLayers layers;
            g_settings.tfx = 2;
            text_effect_layers(font, 13.0f, ImVec2(5, 5), 0xffffffffu, ImVec2(1, 1), layers);
            OwnList fast(clip, prefill, vtx_offset), plain(clip, prefill, vtx_offset);
            add_text_layers(&fast.list, layers, k_texts[1], nullptr);
            reference_layers(plain.list, layers, k_texts[1]);
            ASSERT_TRUE(ListBytes(fast.list, prefill) == ListBytes(plain.list, prefill))
                << prefill << " offsets " << vtx_offset;
        }
}

TEST_F(TextLayersTest, KeptTextReplaysOnlyWhileEveryInputStays)
{
    const ImVec4 clip(10, 10, 300, 200);
    GlyphGuard guard;
    TextLayersCache cache;
    g_settings.tfx = 1;
    struct Draw {
        std::string text = "12.345 (1,23 Mio)";
        ImVec2 at = ImVec2(30.5f, 40);
        ImU32 colour = 0xffe0e0e0u;
        float size = 13.0f;
        ImVec4 clip = ImVec4(10, 10, 300, 200);
    };
    // Draws through the kept text and the plain way; true when the kept one was replayed.
    auto draw = [&](const Draw& d, int prefill = 0) {
        check_glyph_guard(guard, font);
        TextLayers layers;
        text_effect_layers(font, d.size, d.at, d.colour, ImVec2(1, 1), layers);
        OwnList kept(d.clip, prefill, true), plain(d.clip, prefill, true);
        const bool replayed = replay_text_layers(&kept.list, layers, d.text, cache, guard);
        if (!replayed)
            draw_text_effect(&kept.list, font, d.size, d.at, d.colour, d.text, cache, guard);
        reference_layers(plain.list, layers, d.text);
        EXPECT_TRUE(ListBytes(kept.list, prefill) == ListBytes(plain.list, prefill)) << d.text;
        return replayed;
    };
    Draw d;
    EXPECT_FALSE(draw(d)) << "the first draw keeps the text";
    EXPECT_TRUE(cache.valid);
    EXPECT_TRUE(draw(d));
    EXPECT_TRUE(draw(d, 65500)) << "a replay reaches the index end as AddText does";

    Draw other = d;
    other.text = "12.346 (1,23 Mio)";
    EXPECT_FALSE(draw(other));
    EXPECT_TRUE(draw(other));
    other.colour = 0xff00ff00u;
    EXPECT_FALSE(draw(other));
    other.at.x += 0.25f;
    EXPECT_FALSE(draw(other));
    other.size = 14.0f;
    EXPECT_FALSE(draw(other));
    other.clip.z = 100; // now cuts the text
    EXPECT_FALSE(draw(other));
    g_settings.tfx = 2;
    EXPECT_FALSE(draw(other)) << "other layers";
    EXPECT_TRUE(draw(other));

    // A glyph changed behind the text (an atlas rebuilt in place): the guard notices it.
    ImFontGlyph* one = const_cast<ImFontGlyph*>(font->FindGlyph('1'));
    ASSERT_NE(one, nullptr);
    const ImFontGlyph saved = *one;
    one->U0 += 0.001f;
    EXPECT_FALSE(draw(other));
    EXPECT_TRUE(draw(other));
    *one = saved;
    EXPECT_FALSE(draw(other));

    // Without a check in this frame nothing replays.
    end_frame();
    begin_frame();
    TextLayers layers;
    text_effect_layers(font, other.size, other.at, other.colour, ImVec2(1, 1), layers);
    OwnList list(other.clip, 0, true);
    EXPECT_FALSE(replay_text_layers(&list.list, layers, other.text, cache, guard));
    check_glyph_guard(guard, font);
    EXPECT_TRUE(replay_text_layers(&list.list, layers, other.text, cache, guard));

    // A text with a line break is never kept.
    Draw lines = d;
    lines.text = "two\nlines";
    EXPECT_FALSE(draw(lines));
    EXPECT_FALSE(draw(lines));
    EXPECT_FALSE(cache.valid);
}

// A text that a bar's end divides: each glyph is what AddText writes, in the colour of the side its
// middle lies on, layer by layer; a kept divided text replays only while the edge and both sides'
// colours stay.
TEST_F(TextLayersTest, DividedTextTakesEachSidesColourGlyphByGlyph)
{
    const ImVec4 clip(10, 10, 300, 200);
    const std::string text = "Player Name 12";
    g_settings.tfx = 1;
    TextLayers left;
    text_effect_layers(font, 13.0f, ImVec2(20.5f, 30), 0xffe8e8e8u, ImVec2(1, 1), left);
    ASSERT_EQ(left.count, 2);
    TextLayers layers = left;
    layers.split_x = 60;
    layers.right_colours[0] = 0xc8000000u;
    layers.right_colours[1] = 0xff202020u;
    OwnList fast(clip, 0, false), plain(clip, 0, false);
    add_text_layers(&fast.list, layers, text, nullptr);
    reference_layers(plain.list, left, text);
    // The plain way recoloured: the second half of the quads is the second layer.
    ImVector<ImDrawVert>& v = plain.list.VtxBuffer;
    const int per_layer = v.Size / 4 / 2;
    int right_quads = 0;
    for (int q = 0; q < v.Size / 4; ++q)
        if (0.5f * (v[4 * q].pos.x + v[4 * q + 1].pos.x) >= layers.split_x) {
            ++right_quads;
            for (int k = 0; k < 4; ++k)
                v[4 * q + k].col = layers.right_colours[q / per_layer];
        }
    EXPECT_GT(right_quads, 0);
    EXPECT_LT(right_quads, v.Size / 4);
    EXPECT_TRUE(ListBytes(fast.list) == ListBytes(plain.list));

    GlyphGuard guard;
    TextLayersCache cache;
    auto replays = [&](const TextLayers& l) {
        check_glyph_guard(guard, font);
        OwnList kept(clip, 0, false);
        if (replay_text_layers(&kept.list, l, text, cache, guard))
            return true;
        draw_text_layers(&kept.list, l, text, cache, guard);
        return false;
    };
    EXPECT_FALSE(replays(layers));
    EXPECT_TRUE(replays(layers));
    TextLayers moved = layers;
    moved.split_x = 61;
    EXPECT_FALSE(replays(moved)) << "the edge moved";
    EXPECT_TRUE(replays(moved));
    moved.right_colours[1] = 0xff303030u;
    EXPECT_FALSE(replays(moved)) << "the right side's colour changed";
    EXPECT_FALSE(replays(left)) << "no longer divided";
}

// A text shaded to read on a light ground goes without its shadow, and a divided one keeps it only
// on the side where it stays light, the bar's side or the track's; drawn, the shadow that stays lies
// under its own glyphs, those after the skipped ones included.
TEST_F(TextLayersTest, ReadableLayersShadeTheTextAndDropAShadowOnlyUnderADarkShade)
{
    g_settings.tfx = 1;
    const ImU32 light = 0xffe8e8e8u;
    const uint32_t light_bar = 0xff6ab2d8u, dark_track = 0xff201010u;
    TextLayers on_bar;
    readable_text_layers(font, 13.0f, ImVec2(20, 30), light, light_bar, on_bar);
    ASSERT_EQ(on_bar.count, 1);
    EXPECT_GE(colour_contrast(on_bar.colours[0], light_bar), k_readable_contrast);
    TextLayers on_track;
    readable_text_layers(font, 13.0f, ImVec2(20, 30), light, dark_track, on_track);
    ASSERT_EQ(on_track.count, 2) << "the shadow stays";
    EXPECT_EQ(on_track.colours[1], light);

    TextLayers divided;
    readable_split_layers(font, 13.0f, ImVec2(20, 30), light, 60, light_bar, dark_track, divided);
    ASSERT_EQ(divided.count, 2);
    EXPECT_EQ(divided.split_x, 60);
    EXPECT_EQ(divided.colours[0] >> 24, 0u) << "no shadow on the bar";
    EXPECT_EQ(divided.colours[1], on_bar.colours[0]);
    EXPECT_EQ(divided.right_colours[0], on_track.colours[0]);
    EXPECT_EQ(divided.right_colours[1], light);

    // The other way round: the dark track left of the edge, a light ground right of it.
    TextLayers reversed;
    readable_split_layers(font, 13.0f, ImVec2(20, 30), light, 60, dark_track, light_bar, reversed);
    ASSERT_EQ(reversed.count, 2);
    EXPECT_EQ(reversed.colours[0], on_track.colours[0]) << "the shadow on the track";
    EXPECT_EQ(reversed.right_colours[0] >> 24, 0u) << "no shadow under the dark shade";
    EXPECT_EQ(reversed.right_colours[1], on_bar.colours[0]);

    // Each shadow glyph drawn lies one offset from a glyph of the text with the same picture.
    const std::string text = "Player Name 12";
    for (const TextLayers* l : {&divided, &reversed}) {
        OwnList drawn(ImVec4(0, 0, 400, 200), 0, false);
        add_text_layers(&drawn.list, *l, text, nullptr);
        const ImVec2 offset(l->positions[0].x - l->positions[1].x, l->positions[0].y - l->positions[1].y);
        const ImVector<ImDrawVert>& v = drawn.list.VtxBuffer;
        int shadows = 0;
        for (int q = 0; q < v.Size / 4; ++q) {
            const ImDrawVert& s0 = v[4 * q];
            if (s0.col != l->colours[0] && s0.col != l->right_colours[0])
                continue;
            ++shadows;
            bool under_its_glyph = false;
            for (int t = 0; t < v.Size / 4 && !under_its_glyph; ++t) {
                const ImDrawVert& t0 = v[4 * t];
                under_its_glyph = t != q && t0.uv.x == s0.uv.x && t0.uv.y == s0.uv.y &&
                                  std::abs(t0.pos.x + offset.x - s0.pos.x) < 0.01f &&
                                  std::abs(t0.pos.y + offset.y - s0.pos.y) < 0.01f;
            }
            EXPECT_TRUE(under_its_glyph) << "a shadow glyph at " << s0.pos.x << " lies under none of the text";
        }
        EXPECT_GT(shadows, 0);
        EXPECT_LT(shadows, static_cast<int>(text.size()) - 2) << "the shadow on one side only";
    }
}

// [SECTION] Text effects

using TextEffectTest = HeadlessFrame;

TEST_F(TextEffectTest, CopiesAndColoursPerEffect)
{
    const int32_t saved_tfx = g_settings.tfx;
    struct Case {
        int32_t tfx;
        bool fairy;
        int copies;
        ImU32 effect_colour;
    };
    // Text colour 0x80ffffff: the effect alpha is 128 x 200 / 255 = 100 (fairy: x 215 / 255 = 107).
    const Case cases[] = {
        {0, false, 0, 0},          {1, false, 1, 0x64000000}, {2, false, 8, 0x64000000},
        {3, false, 0, 0},          {0, true, 8, 0x6b4a1634},  {1, true, 1, 0x6b4a1634},
    };
    for (const Case& c : cases) {
        g_settings.tfx = c.tfx;
        g_fairy_look = c.fairy;
        begin_frame();
        const int before = vertex_count();
        draw_text_effect(draw_list(), nullptr, 13.0f, ImVec2(50, 50), 0x80ffffff, "ab");
        const int per_copy = vertices_with_colour(before, 0x80ffffff);
        EXPECT_EQ(per_copy, 8) << "tfx " << c.tfx; // two glyph quads
        if (c.copies) {
            EXPECT_EQ(vertices_with_colour(before, c.effect_colour), c.copies * per_copy) << "tfx " << c.tfx;
        }
        EXPECT_EQ(vertex_count() - before, (c.copies + 1) * per_copy) << "tfx " << c.tfx;
        end_frame();
    }
    g_settings.tfx = saved_tfx;
    g_fairy_look = 0;
}
