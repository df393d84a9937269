// The row list of the classic and picture designs: the value texts by `metric`, `tab` and `extra`,
// the click that opens a player, and a locked click-through window that ignores the click but still
// shows the row's tooltip, all through the content area as the meter window draws it.
#include "tests/views/view_frame.h"
#include "tests/support/drawn_text.h"

#include <array>
#include <cctype>
#include <climits>
#include <map>
#include <cmath>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <imgui_internal.h>

#include "tests/support/drawn_text.h"
#include "views/bar_painter.h"
#include "views/classic_rows.h"
#include "views/content_area.h"
#include "views/view_dispatch.h"

namespace {

const char* const k_rows = "S\t1\t2\n"
                           "F\tBoss\t1\t60000\t1\t1\t1000\t100\n"
                           "R\t11\tAlice\tDruid\t#ff0000\t1\t1\t6000\t6000\t360000\t60\t-1\tali.1\n"
                           "R\t12\tBob\tWarrior\t#00ff00\t2\t0\t4000\t4000\t240000\t40\t80\tbob.2\n";

class ClassicRows : public ViewFrame {
protected:
    void SetUp() override
    {
        ViewFrame::SetUp();
        SET_TEXT(theme, "classic");
        g_live_view.design_name = "classic";
        g_settings.orient = 0;
        g_settings.sb = 0;
    }
    void content(uint8_t click_through) { draw_meter_content(palette, click_through); }
    static bool tooltip_open()
    {
        ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
        return w && w->Active;
    }
};

} // namespace

namespace {

// A glyph quad of a draw list: where it lies, in which colour, the clip rectangle it is drawn in.
struct GlyphQuad {
    ImVec2 min, max;
    ImU32 colour;
    ImVec4 clip;
    std::tuple<float, float, float, float> uv;
    unsigned codepoint;
    float line;     // the top of its line, as drawn_text::PlacedRun::baseline
    unsigned first; // where it starts in the draw list's index buffer
};

std::vector<GlyphQuad> glyph_quads(const ImDrawList* dl)
{
    const auto glyphs = drawn_text::atlas_glyphs();
    std::vector<GlyphQuad> out;
    drawn_text::each_glyph_quad(dl, glyphs, [&](const ImDrawCmd& cmd, unsigned first, const ImDrawVert* v,
                                                const drawn_text::GlyphKey& key, ImVec2) {
        const ImFontGlyph& g = *key.glyph;
        const float scale = (v[2].pos.x - v[0].pos.x) / (g.X1 - g.X0);
        out.push_back(GlyphQuad{v[0].pos, v[2].pos, v[0].col, cmd.ClipRect,
                                std::make_tuple(v[0].uv.x, v[0].uv.y, v[2].uv.x, v[2].uv.y), key.codepoint,
                                v[0].pos.y - g.Y0 * scale, first});
    });
    return out;
}

bool same_clip(const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Whether `i` is a glyph's top layer: no copy of it is drawn later at most a pixel away in the same
// clip (its shadow and outline lie under it).
bool top_layer(const std::vector<GlyphQuad>& quads, size_t i)
{
    for (size_t j = i + 1; j < quads.size(); ++j)
        if (quads[j].uv == quads[i].uv && same_clip(quads[j].clip, quads[i].clip) &&
            std::abs(quads[j].min.x - quads[i].min.x) <= 1.5f && std::abs(quads[j].min.y - quads[i].min.y) <= 1.5f)
            return false;
    return true;
}

// The glyphs a user reads, in drawing order: each glyph's top layer, once where a bar's end cuts it
// in two (each side drawn in its own clip).
std::vector<GlyphQuad> shown_glyphs(const ImDrawList* dl)
{
    const std::vector<GlyphQuad> quads = glyph_quads(dl);
    std::vector<GlyphQuad> out;
    for (size_t i = 0; i < quads.size(); ++i) {
        if ((quads[i].colour >> 24) < 0xc0 || !top_layer(quads, i))
            continue;
        bool again = false;
        for (const GlyphQuad& g : out)
            again = again || (g.uv == quads[i].uv && g.min.x == quads[i].min.x && g.min.y == quads[i].min.y);
        if (!again)
            out.push_back(quads[i]);
    }
    return out;
}

// The filled shapes of `dl` alone, each command's with its clip, into `out` (for drawn_text::seen_under,
// which then reads what lies under a text without walking its glyphs).
void shapes_of(const ImDrawList* dl, ImDrawList& out)
{
    out.CmdBuffer.clear();
    out.IdxBuffer.clear();
    out.VtxBuffer.clear();
    std::map<unsigned, ImDrawIdx> kept; // a vertex's place in `dl` to its place in `out`
    for (const ImDrawCmd& cmd : dl->CmdBuffer) {
        ImDrawCmd c = cmd;
        c.VtxOffset = 0;
        c.IdxOffset = static_cast<unsigned>(out.IdxBuffer.Size);
        for (unsigned k = 0; k + 3 <= cmd.ElemCount; k += 3) {
            const ImDrawIdx* idx = dl->IdxBuffer.Data + cmd.IdxOffset + k;
            const ImDrawVert* v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = dl->VtxBuffer.Data + cmd.VtxOffset + idx[i];
            bool shape = true;
            for (const ImDrawVert* x : v)
                shape = shape && std::abs(x->uv.x - v[0]->uv.x) < 1e-6f && std::abs(x->uv.y - v[0]->uv.y) < 1e-6f;
            if (!shape)
                continue;
            for (int i = 0; i < 3; ++i) {
                const unsigned from = cmd.VtxOffset + idx[i];
                auto found = kept.find(from);
                if (found == kept.end()) {
                    found = kept.emplace(from, static_cast<ImDrawIdx>(out.VtxBuffer.Size)).first;
                    out.VtxBuffer.push_back(*v[i]);
                }
                out.IdxBuffer.push_back(found->second);
            }
        }
        c.ElemCount = static_cast<unsigned>(out.IdxBuffer.Size) - c.IdxOffset;
        out.CmdBuffer.push_back(c);
    }
}

// The brightness order of two opaque colours: whether `a` is the lighter.
bool lighter(ImU32 a, ImU32 b) { return drawn_text::contrast_ratio(a, 0xff000000u) > drawn_text::contrast_ratio(b, 0xff000000u); }

} // namespace

TEST_F(ClassicRows, ValueTexts)
{
    PlayerRow row;
    row.per_second = 12345;
    row.total = 740000;
    row.percent = 37;
    row.compare_percent = -1;
    struct Case {
        const char* metric;
        const char* tab;
        const char* extra;
        int32_t compare;
        const char* main;
        const char* extra_text;
        const char* comparison;
    };
    const Case cases[] = {
        {"dps", "dmg", "beides", -1, "12.345", "740,0k · 37 %", ""},
        {"dps", "dmg", "aus", -1, "12.345", "", ""},
        {"dps", "dmg", "pct", 105, "12.345", "37 %", " · 105 %"},
        {"pct", "dmg", "beides", -1, "37 %", "12.345/s · 740,0k", ""},
        {"pct", "dmg", "aus", -1, "37 %", "", ""},
        {"dps", "cc", "beides", -1, "740,0k", "37 %", ""},
        {"total", "taken", "beides", 0, "740,0k", "12.345/s · 37 %", " · 0 %"},
    };
    for (const Case& c : cases) {
        row.compare_percent = c.compare;
        ClassicRowTexts t;
        classic_row_texts(row, c.metric, c.tab, c.extra, t);
        EXPECT_EQ(t.main, c.main) << c.metric << " " << c.tab << " " << c.extra;
        EXPECT_EQ(t.extra, c.extra_text) << c.metric << " " << c.tab << " " << c.extra;
        EXPECT_EQ(t.comparison, c.comparison);
    }
}

TEST_F(ClassicRows, ClickAndTooltipByLockState)
{
    struct Case {
        uint8_t locked, clickthru;
        bool opens;
    };
    const Case cases[] = {{0, 1, true}, {1, 0, true}, {1, 1, false}};
    for (const Case& c : cases) {
        model(k_rows);
        reset_view_services();
        g_settings.locked = c.locked;
        g_settings.clickthru = c.clickthru;
        const uint8_t through = c.locked && c.clickthru;
        const ImVec2 first_row(60, 18 + 6);
        mouse = first_row;
        frame([&] { content(through); });
        begin_frame();
        content(through);
        end_frame();
        EXPECT_TRUE(tooltip_open()) << int(c.locked) << int(c.clickthru);
        click(first_row, [&] { content(through); });
        EXPECT_EQ(g_player_window_owner == 0, c.opens) << int(c.locked) << int(c.clickthru);
        if (c.opens) {
            EXPECT_EQ(g_player_window_player, "11");
        }
    }
}

TEST_F(ClassicRows, PictureMedalsLevelMarksAndWhatFitsTheWidth)
{
    const char* const four = "S\t1\t4\n"
                             "F\tBoss\t1\t60000\t1\t1\t1000\t100\n"
                             "R\t11\tAlice\tDruid\t#ff0000\t1\t1\t6000\t6000\t360000\t60\t-1\tali.1\n"
                             "R\t12\tBob\tWarrior\t#00ff00\t2\t0\t4000\t4000\t240000\t40\t-1\tbob.2\n"
                             "R\t13\tCarl\tMesmer\t#0000ff\t2\t0\t3000\t3000\t180000\t30\t-1\tcarl.3\n"
                             "R\t14\tDora\tScourge\t#ffff00\t2\t0\t1000\t1000\t60000\t10\t-1\tdora.4\n";
    model(four);
    g_settings.lang = 1;
    g_settings.col_rank = 1;
    g_settings.col_spec = 1;
    SET_TEXT(extra, "beides");
    const ImU32 medals[3] = {0xff6ed7ffu, 0xfff0e1dcu, 0xff6ea0e6u}; // gold, silver, bronze
    const ImU32 mark = 0x78ffffffu;
    struct Box {
        int n = 0;
        ImVec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    };
    auto box = [](ImU32 colour) {
        Box b;
        for (const ImDrawVert& v : draw_list()->VtxBuffer)
            if (v.col == colour) {
                ++b.n;
                b.lo = ImVec2(std::min(b.lo.x, v.pos.x), std::min(b.lo.y, v.pos.y));
                b.hi = ImVec2(std::max(b.hi.x, v.pos.x), std::max(b.hi.y, v.pos.y));
            }
        return b;
    };

    // The picture design: medals for the first three places in their own rows, "4." for the fourth,
    // and the level marks at 25,000 and 32,000 of a bar scaled to 1.25 x 32,000.
    struct Case {
        uint8_t picture;
        const char* metric;
        const char* scope;
        bool medals, marks;
    };
    const Case cases[] = {
        {1, "dps", "boss", true, true},   {1, "dps", "phase", true, false}, {1, "total", "boss", true, false},
        {0, "dps", "boss", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.picture) << " " << c.metric << " " << c.scope);
        palette.picture_design = c.picture;
        SET_TEXT(metric, c.metric);
        SET_TEXT(scope, c.scope);
        // The main value alone, right of both marks: a mark never runs through a number.
        SET_TEXT(extra, c.marks ? "aus" : "beides");
        begin_frame();
        draw_classic_rows(palette);
        float last_y = -1;
        for (const ImU32 m : medals) {
            const Box b = box(m);
            EXPECT_EQ(b.n > 0, c.medals);
            if (b.n > 0) {
                EXPECT_GT(b.lo.y, last_y) << "each medal a row lower";
                last_y = b.hi.y;
            }
        }
        const Box marks = box(mark);
        EXPECT_EQ(marks.n > 0, c.marks);
        if (c.marks) {
            const float x0 = 18, W = 384; // the kit window's content
            EXPECT_NEAR(marks.lo.x, x0 + 25000.0f / 40000.0f * W, 2.5f); // a line of 1 pixel with its soft edges
            EXPECT_NEAR(marks.hi.x, x0 + 32000.0f / 40000.0f * W, 2.5f);
        }
        end_frame();
    }
    palette.picture_design = 0;
    SET_TEXT(metric, "dps");
    SET_TEXT(scope, "boss");
    SET_TEXT(extra, "beides");

    // By width: the extra text and the specialisation beside the name while there is room, then
    // only the share, then the main value alone. Text vertices: four for each glyph. A
    // specialisation on its bar takes a colour that stands out from the bar: it is read as text.
    auto glyphs = [](const std::string& s) {
        int n = 0;
        for (size_t i = 0; i < s.size(); ++i)
            n += s[i] != ' ' && (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
        return 4 * n;
    };
    struct Width {
        float w;
        int dim, spec;
    };
    const int wide_extra = glyphs("360,0k \xC2\xB7 60 %") + glyphs("240,0k \xC2\xB7 40 %") + glyphs("180,0k \xC2\xB7 30 %") +
                           glyphs("60,0k \xC2\xB7 10 %");
    const int share = glyphs(" \xC2\xB7 60 %") + glyphs(" \xC2\xB7 40 %") + glyphs(" \xC2\xB7 30 %") + glyphs(" \xC2\xB7 10 %");
    const int specs = 4;
    // At 250 the share alone: the extra text wants 60 pixels clear of the name and its spec.
    const Width widths[] = {{400, wide_extra, specs}, {250, share, specs}, {200, share, 0}, {130, 0, 0}};
    for (const Width& w : widths) {
        begin_frame(ImVec2(w.w, 300));
        draw_classic_rows(palette);
        // The dimmer texts follow each row's main value (in the colour that reads on what lies
        // under them): what each row shows after "6.000" (or "6,000"), "4.000" and so on.
        const std::vector<GlyphQuad> seen = shown_glyphs(draw_list());
        std::map<int, std::vector<std::pair<float, unsigned>>> lines;
        for (const GlyphQuad& g : seen)
            lines[static_cast<int>(std::lround(g.line))].push_back({g.min.x, g.codepoint});
        int after_values = 0;
        for (auto& [line, glyphs_on_line] : lines) {
            std::sort(glyphs_on_line.begin(), glyphs_on_line.end());
            std::string text;
            for (const auto& [x, codepoint] : glyphs_on_line)
                text += codepoint < 0x80 ? static_cast<char>(codepoint) : '*';
            for (const char* value : {"6.000", "6,000", "4.000", "4,000", "3.000", "3,000", "1.000", "1,000"})
                if (const size_t at = text.rfind(value); at != std::string::npos)
                    after_values += 4 * static_cast<int>(text.size() - at - 5);
        }
        EXPECT_EQ(after_values, w.dim) << w.w;
        // Its part on the bar and its part beside it in two colours, one after the other.
        std::string drawn;
        for (const GlyphQuad& g : seen)
            drawn_text::append_utf8(drawn, g.codepoint);
        int shown = 0;
        for (const char* name : {"Druid", "Warrior", "Mesmer", "Scourge"})
            shown += drawn.find(name) != std::string::npos ? 1 : 0;
        EXPECT_EQ(shown, w.spec) << w.w;
        end_frame();
    }
}

// A name a little too long for its room is cut before the main value, whatever its length: names
// from one character to past the row at a fixed width, in the plain and the picture design, with
// the extra text beside the value and without it. The name ends at least 5 pixels before the value
// (the first glyph of each), so that the two never read as one word.
TEST_F(ClassicRows, NameEndsBeforeTheMainValueAtEveryLength)
{
    g_settings.lang = 1; // German numbers, whatever the machine's language
    g_settings.hl = 2;   // the own name in a colour of its own, apart from the value's
    g_settings.tfx = 0;
    g_settings.col_rank = 0;
    g_settings.col_spec = 0;
    std::string letters;
    while (letters.size() < 48)
        letters += "Wxyzabcde ";
    for (const uint8_t picture : {uint8_t(0), uint8_t(1)})
        for (const char* extra : {"beides", "aus"})
            for (size_t n = 1; n <= 48; ++n) {
                SCOPED_TRACE(testing::Message() << "picture " << int(picture) << ", extra " << extra << ", " << n << " characters");
                palette.picture_design = picture;
                SET_TEXT(extra, extra);
                model("S\t1\t1\nF\tBoss\t1\t60000\t1\t1\t1000\t100\nR\t11\t" + letters.substr(0, n) +
                      "\tDruid\t#ff0000\t1\t1\t6000\t6000\t360000\t60\t-1\tali.1\n");
                begin_frame(ImVec2(240, 100));
                draw_classic_rows(palette);
                const std::vector<drawn_text::PlacedRun> runs = drawn_text::placed_runs(draw_list());
                end_frame();
                ASSERT_FALSE(runs.empty());
                const ImU32 name_colour = runs.front().colour; // the name is the row's first text
                const drawn_text::PlacedRun* value = nullptr;
                for (const drawn_text::PlacedRun& r : runs)
                    if (r.text == "6.000")
                        value = &r;
                std::string all;
                for (const drawn_text::PlacedRun& r : runs)
                    all += r.text + " ";
                ASSERT_NE(value, nullptr) << all;
                // (On a light bar the value may take the name's shade: the texts after it are not the name.)
                for (const drawn_text::PlacedRun& r : runs)
                    if (r.colour == name_colour && r.min.x < value->min.x - 1.5f) {
                        EXPECT_GE(value->min.x - r.max.x, 5.0f) << r.text;
                    }
            }
    palette.picture_design = 0;
}

// Every glyph of a row reads at 3:1 or more on what lies right under it (the bar, its gradient, the
// track beyond its end), by its own colour and not through its outline: the sandbox's squad, whose
// light and middle-toned class colours put light names, class names, ranks and numbers on bars as
// light as they are, at the sizes 12, 16 and 28, in the wide layout and in the narrow one, with each
// text effect and the own row's overlay, in the classic and the picture design. Where the bar ends
// under a text, each side takes its own shade; where a gradient under a long name leaves no one
// shade that reads under all of it, each run of its glyphs takes its own. Shading keeps what the
// texts say apart: the main value and its share (the extra text or the narrow layout's " · n %")
// stay two shades; and a text that stays light keeps its outline (with the outline effect always,
// otherwise where its own colour would not read on that ground).
TEST_F(ClassicRows, EveryGlyphReadsOnTheBarUnderIt)
{
    const std::string squad = "S\t1\t10\nF\tVale Guardian\t1\t85000\t1\t1\t1000\t100\n"
                              "R\t1\tBrakk Ironhide\tBerserker\t#FFD166\t1\t0\t7305\t7305\t182625\t20\t-1\ta.1\n"
                              "R\t2\tIvo Quickshade\tDeadeye\t#C08F95\t1\t0\t4774\t4774\t119350\t13\t-1\ta.2\n"
                              "R\t3\tHalda Sparkwright\tHolosmith\t#D09C59\t2\t0\t4308\t4308\t107700\t12\t-1\ta.3\n"
                              "R\t4\tAurelia Dawnguard\tFirebrand\t#72C1D9\t1\t1\t3475\t3475\t86875\t10\t-1\ta.4\n"
                              "R\t5\tGarrick Mistborn\tRenegade\t#D16E5A\t1\t0\t3084\t3084\t77100\t9\t-1\ta.5\n"
                              "R\t6\tCerys Emberwind\tWeaver\t#F68A87\t1\t0\t2893\t2893\t72325\t8\t-1\ta.6\n"
                              "R\t7\tJarl Stonebreaker\tSpellbreaker\t#FFD166\t2\t0\t2795\t2795\t69875\t8\t-1\ta.7\n"
                              "R\t8\tFenna Thornwood\tDruid\t#8CDC82\t2\t0\t2629\t2629\t65725\t7\t-1\ta.8\n"
                              "R\t9\tEsk Marrowveil\tScourge\t#52A76F\t2\t0\t2389\t2389\t59725\t7\t-1\ta.9\n"
                              "R\t10\tDorin Glasshand\tChronomancer\t#B679D5\t2\t0\t1988\t1988\t49700\t6\t-1\ta.10\n";
    model(squad);
    g_live_view.design_name = "classic";
    g_settings.lang = 1;
    g_settings.col_rank = 1;
    g_settings.col_spec = 1;
    SET_TEXT(extra, "beides");
    MeterPalette classic;
    build_theme_palette(classic);
    ASSERT_EQ(classic.table_design, 0);
    struct Case {
        float size;
        float width; // the wide layout at 560 (the sandbox's window), the narrow one below
        int32_t tfx, hl;
        // "flach": no sheen, so a light shade reads on the middle tones; "verlauf": lighter towards
        // the bar's end, under a long name
        const char* bar = "glanz";
        int light_outlined = 0;    // light glyphs at least, outlined where their own colour would not read
        const char* design = "classic";
        // Drawn first as above, then measured with every bar nearly as long as the first: each name
        // then lies on the gradient's dark part, in one light shade, whatever shades it took before.
        bool bars_grow = false;
        // The first row's value (0: as it is): higher, the lower rows' bars end under their names,
        // and a long name there takes three shades (light on the gradient's dark part, dark on its
        // light end, light again on the track).
        int first_value = 0;
        // Drawn first without the rank column, then measured with it: every name moves right, and
        // its shades and the cuts between them with it.
        bool rank_turned_on = false;
        // Also read on the drawn pixels, as a user sees a small text: its colour laid on them only as
        // much as its glyphs cover them, against its outline where one is drawn around it.
        bool pixels = false;
    };
    // "verlauf" from the class colour darkened at the bar's start to the class colour itself at its
    // end: under a long name over a middle tone (the scourge's green) no one shade reads everywhere.
    const Case cases[] = {{12, 560, 2, 1, "glanz", 50}, {16, 560, 2, 1, "glanz", 50}, {28, 560, 2, 1, "glanz", 50},
                          {12, 560, 0, 2},         {16, 560, 1, 1},         {28, 560, 0, 1},
                          {12, 300, 2, 1, "glanz", 50}, {16, 380, 1, 2},         {28, 560, 1, 2},
                          {16, 420, 0, 1},         {16, 560, 0, 1, "flach", 10}, {12, 560, 1, 2, "flach", 10},
                          {12, 560, 1, 1, "verlauf"}, {16, 560, 2, 1, "details", 50}, {12, 380, 0, 2, "details"},
                          {16, 560, 1, 1, "verlauf"}, {28, 560, 2, 2, "verlauf", 50}, {16, 380, 0, 1, "verlauf"},
                          {12, 560, 2, 1, "verlauf", 50, "zevuzizuvo", false, 0, false, true},
                          {16, 560, 1, 2, "verlauf", 0, "zevuzizuvo"},
                          {28, 560, 0, 1, "verlauf", 0, "zevuzizuvo"}, {16, 560, 2, 1, "glanz", 50, "zevuzizuvo"},
                          {16, 560, 1, 1, "verlauf", 0, "classic", true},
                          {16, 560, 1, 1, "verlauf", 0, "classic", false, 8500},
                          {16, 560, 2, 1, "verlauf", 50, "classic", false, 8500},
                          {12, 560, 2, 2, "verlauf", 0, "classic", false, 8500},
                          {16, 560, 2, 1, "verlauf", 50, "classic", false, 0, true},
                          {12, 560, 1, 1, "glanz", 0, "classic", false, 0, false, true},
                          {12, 560, 0, 2, "verlauf", 0, "classic", false, 8500, false, true},
                          {12, 380, 2, 1, "glanz", 0, "zevuzizuvo", false, 0, false, true},
                          {12, 560, 1, 2, "flach", 0, "classic", false, 0, false, true},
                          {12, 560, 0, 1, "details", 0, "zevuzizuvo", false, 0, false, true},
                          {16, 560, 1, 1, "verlauf", 0, "classic", true, 0, false, true},
                          {28, 560, 2, 2, "verlauf", 50, "zevuzizuvo", false, 0, false, true}};
    // The squad in the same order, every value within 10 of the next.
    std::string close_values;
    {
        std::stringstream lines(squad);
        int row = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("R\t", 0) == 0) {
                std::vector<std::string> fields;
                std::stringstream parts(line);
                for (std::string f; std::getline(parts, f, '\t');)
                    fields.push_back(f);
                const int dps = 2800 - 10 * row++;
                fields[7] = fields[8] = std::to_string(dps);
                fields[9] = std::to_string(25 * dps);
                line = fields[0];
                for (size_t i = 1; i < fields.size(); ++i)
                    line += "\t" + fields[i];
            }
            close_values += line + "\n";
        }
    }
    const float own = ImGui::GetIO().Fonts->Fonts[0]->FontSize;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.design << ", size " << c.size << ", width " << c.width << ", tfx " << c.tfx
                                        << ", hl " << c.hl << ", bar " << c.bar << (c.bars_grow ? ", bars grow" : "")
                                        << ", first value " << c.first_value << (c.rank_turned_on ? ", rank turned on" : "")
                                        << (c.pixels ? ", on the pixels" : ""));
        SET_TEXT(bar, c.bar);
        g_settings.tfx = c.tfx;
        g_settings.hl = c.hl;
        g_live_view.design_name = c.design;
        build_theme_palette(classic);
        ASSERT_EQ(classic.table_design, 0);
        ASSERT_EQ(classic.picture_design, std::string(c.design) == "zevuzizuvo" ? 1 : 0);
        if (c.first_value) {
            std::string higher = squad;
            const std::string first = "7305\t7305\t182625";
            higher.replace(higher.find(first), first.size(),
                           std::to_string(c.first_value) + "\t" + std::to_string(c.first_value) + "\t" +
                               std::to_string(25 * c.first_value));
            model(higher);
            g_live_view.design_name = c.design;
        }
        if (c.bars_grow) {
            begin_frame(ImVec2(c.width, 34 * c.size + 40));
            ImGui::SetWindowFontScale(c.size / own);
            draw_classic_rows(classic);
            end_frame();
            model(close_values);
            g_live_view.design_name = c.design;
        }
        if (c.rank_turned_on) {
            g_settings.col_rank = 0;
            begin_frame(ImVec2(c.width, 34 * c.size + 40));
            ImGui::SetWindowFontScale(c.size / own);
            draw_classic_rows(classic);
            end_frame();
            g_settings.col_rank = 1;
        }
        begin_frame(ImVec2(c.width, 34 * c.size + 40));
        ImGui::SetWindowFontScale(c.size / own);
        draw_classic_rows(classic);
        const ImDrawList* dl = draw_list();
        static ImDrawList shapes(nullptr);
        shapes_of(dl, shapes);
        const std::vector<GlyphQuad> quads = glyph_quads(dl);
        const std::vector<GlyphQuad> shown = shown_glyphs(dl);
        const std::vector<drawn_text::PlacedRun> runs = drawn_text::placed_runs(dl);
        // How much of its colour each text lays on the pixels it touches (the 90th percentile), read
        // from the atlas as the GPU samples it.
        // The rank and the name are two texts, each shaded for its own glyphs: where they take the
        // same shade they join one run, and each part is judged as its own text.
        std::vector<drawn_text::PlacedRun> texts;
        std::vector<size_t> text_run; // the run each text is part of
        for (size_t t = 0; t < runs.size(); ++t) {
            const drawn_text::PlacedRun& r = runs[t];
            size_t rank = 0;
            while (rank < r.glyphs.size() && r.glyphs[rank].codepoint >= '0' && r.glyphs[rank].codepoint <= '9')
                ++rank;
            const bool split = rank > 0 && rank + 1 < r.glyphs.size() && r.glyphs[rank].codepoint == '.' &&
                               (r.glyphs[rank + 1].codepoint < '0' || r.glyphs[rank + 1].codepoint > '9');
            if (!split) {
                texts.push_back(r);
                text_run.push_back(t);
                continue;
            }
            drawn_text::PlacedRun first = r, rest = r;
            first.glyphs.assign(r.glyphs.begin(), r.glyphs.begin() + long(rank + 1));
            first.text = r.text.substr(0, rank + 1);
            rest.glyphs.assign(r.glyphs.begin() + long(rank + 1), r.glyphs.end());
            rest.text = r.text.substr(rank + 1);
            rest.first_index = r.first_index + 6 * unsigned(rank + 1);
            texts.push_back(first);
            texts.push_back(rest);
            text_run.push_back(t);
            text_run.push_back(t);
        }
        std::vector<float> text_cover;
        if (c.pixels) {
            drawn_text::Pictures atlas_pixels;
            ASSERT_TRUE(drawn_text::add_atlas_pixels(atlas_pixels));
            for (const drawn_text::PlacedRun& r : texts)
                text_cover.push_back(drawn_text::drawn_coverage(dl, r.first_index, r.glyphs.size(), atlas_pixels));
        }
        end_frame();
        auto covered = [&](size_t i) { return !top_layer(quads, i); };
        std::vector<size_t> halves; // glyphs that their clip cuts: a glyph's half drawn again
        for (size_t i = 0; i < quads.size(); ++i)
            if ((quads[i].colour >> 24) >= 0xc0 && (quads[i].min.x < quads[i].clip.x || quads[i].max.x > quads[i].clip.z))
                halves.push_back(i);
        int checked = 0;
        std::vector<std::array<ImU32, 9>> grounds_seen(quads.size(), std::array<ImU32, 9>{}); // 0: not read
        for (size_t i = 0; i < quads.size(); ++i) {
            const GlyphQuad& q = quads[i];
            if ((q.colour >> 24) < 0xc0 || covered(i))
                continue;
            std::string ch;
            drawn_text::append_utf8(ch, q.codepoint);
            // Under its left, middle and right part, where its clip shows it (a glyph may lie half on
            // the bar and half beside it), in its upper part (on the bar's sheen), middle and foot.
            for (int k = 0; k < 9; ++k) {
                const float f = 0.25f + 0.25f * static_cast<float>(k % 3), g = 0.25f + 0.25f * static_cast<float>(k / 3);
                const ImVec2 p(q.min.x + f * (q.max.x - q.min.x), q.min.y + g * (q.max.y - q.min.y));
                if (p.x < q.clip.x || p.x > q.clip.z)
                    continue;
                const ImU32 ground = drawn_text::seen_under(&shapes, p, UINT_MAX, 0xff000000u);
                grounds_seen[i][k] = ground;
                // What shows there: the glyph drawn last over it (the half of a glyph that a bar's end
                // cuts is drawn again in the other side's shade).
                ImU32 colour = q.colour;
                for (const size_t j : halves)
                    if (j > i && p.x >= quads[j].min.x && p.x <= quads[j].max.x && p.y >= quads[j].min.y &&
                        p.y <= quads[j].max.y && p.x >= quads[j].clip.x && p.x <= quads[j].clip.z)
                        colour = quads[j].colour;
                const double ratio = drawn_text::contrast_ratio(drawn_text::over(colour, ground), ground);
                // (A bar's soft end, a pixel either side of it, no colour reads on.)
                if (ratio < 3.0 &&
                    drawn_text::contrast_ratio(drawn_text::seen_under(&shapes, ImVec2(p.x - 1, p.y), UINT_MAX, 0xff000000u),
                                               drawn_text::seen_under(&shapes, ImVec2(p.x + 1, p.y), UINT_MAX, 0xff000000u)) > 1.5)
                    continue;
                ++checked;
                EXPECT_GE(ratio, 3.0) << "\"" << ch << "\" " << std::hex << colour << " on " << ground << std::dec
                                      << " at " << p.x << ", " << p.y;
            }
        }
        EXPECT_GE(checked, 300) << "glyphs measured";
        // No glyph stands on another of its line: each text where this frame's layout puts it.
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const GlyphQuad &a = shown[i], &b = shown[j];
                const float overlap = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
                if (std::abs(a.line - b.line) >= 0.5f || overlap <= 0.5f * std::min(a.max.x - a.min.x, b.max.x - b.min.x))
                    continue;
                std::string ca, cb;
                drawn_text::append_utf8(ca, a.codepoint);
                drawn_text::append_utf8(cb, b.codepoint);
                ADD_FAILURE() << "\"" << ca << "\" at " << a.min.x << " and \"" << cb << "\" at " << b.min.x << ", "
                              << a.min.y << " on one another";
            }
        // The texts as a user reads them: each text's top layer, its shadow and outline under it.
        std::vector<size_t> tops;
        std::vector<float> rank_lines;
        for (size_t i = 0; i < runs.size(); ++i) {
            if ((runs[i].colour >> 24) < 0xc0 || drawn_text::lower_layer(runs, i))
                continue;
            tops.push_back(i);
            if (std::isdigit(static_cast<unsigned char>(runs[i].text[0])) && runs[i].min.x < 10 + 8 + 10 + 0.3f * c.size)
                rank_lines.push_back(runs[i].baseline); // the rank, at the row's left (the name may join its run)
        }
        EXPECT_GE(rank_lines.size(), 10u) << "ranks";
        // A light text keeps its outline: with the outline effect always, else where the design's
        // text colour would not read on that ground. The class name, a pixel lower than the name, is
        // drawn plainly.
        int outlined = 0;
        for (size_t i = 0; i < quads.size(); ++i) {
            const GlyphQuad& q = quads[i];
            const ImVec2 mid(0.5f * (q.min.x + q.max.x), 0.5f * (q.min.y + q.max.y));
            if ((q.colour >> 24) < 0xc0 || covered(i) || q.min.x < q.clip.x || q.max.x > q.clip.z)
                continue; // (a half glyph drawn again is its top alone)
            bool class_name = false;
            for (const float line : rank_lines)
                class_name = class_name || std::abs(q.line - (line + 1)) < 0.25f;
            const ImU32 ground = drawn_text::seen_under(&shapes, mid, UINT_MAX, 0xff000000u);
            const bool needs_outline =
                c.tfx == 2 || drawn_text::contrast_ratio(drawn_text::over(classic.text, ground), ground) < 3.0;
            if (class_name || !lighter(drawn_text::over(q.colour, ground), ground) || !needs_outline)
                continue;
            int copies = 0;
            for (size_t j = 0; j < i; ++j)
                copies += quads[j].uv == q.uv && same_clip(quads[j].clip, q.clip) &&
                          std::abs(quads[j].min.x - q.min.x) <= 1.5f && std::abs(quads[j].min.y - q.min.y) <= 1.5f &&
                          (quads[j].min.x != q.min.x || quads[j].min.y != q.min.y);
            ++outlined;
            std::string ch;
            drawn_text::append_utf8(ch, q.codepoint);
            EXPECT_GE(copies, 8) << "\"" << ch << "\" " << std::hex << q.colour << " on " << ground << std::dec << " at "
                                 << mid.x << ", " << mid.y << " without its outline";
        }
        EXPECT_GE(outlined, c.light_outlined) << "light glyphs outlined";
        // The main value and its share: two shades, in every row where the share is drawn. The main
        // values are the runs of digits and separators alone, the share's follow it on its line.
        int pairs = 0;
        for (const size_t v : tops) {
            const drawn_text::PlacedRun& value = runs[v];
            if (value.text.find_first_not_of("0123456789.,") != std::string::npos || value.text.back() == '.' ||
                value.min.x < c.width / 3)
                continue;
            const drawn_text::PlacedRun* share = nullptr; // the next text on its line
            for (const size_t t : tops)
                if (std::abs(runs[t].baseline - value.baseline) < 0.5f && runs[t].min.x > value.max.x &&
                    (!share || runs[t].min.x < share->min.x))
                    share = &runs[t];
            if (!share)
                continue;
            ++pairs;
            EXPECT_GE(drawn_text::contrast_ratio(value.colour, share->colour), 1.3)
                << "\"" << value.text << "\" " << std::hex << value.colour << " and its share \"" << share->text << "\" "
                << share->colour << " read as one";
        }
        EXPECT_GE(pairs, 5) << "values with their share";
        // On the pixels: each text of one shade (a run) at 3 or more under every glyph of it, where
        // a shade of its colour (towards black or white, the ends included) reaches that on all of
        // its grounds at once; a share only by a shade that also stands apart from its value.
        int read_on_pixels = 0;
        std::map<std::tuple<float, float, float, float>, std::vector<size_t>> same_glyph; // the quads of each glyph
        for (size_t i = 0; c.pixels && i < quads.size(); ++i)
            same_glyph[quads[i].uv].push_back(i);
        for (size_t t = 0; c.pixels && t < texts.size(); ++t) {
            if (std::find(tops.begin(), tops.end(), text_run[t]) == tops.end())
                continue;
            const drawn_text::PlacedRun& r = texts[t];
            const float cover = text_cover[t];
            ASSERT_GT(cover, 0.0f) << r.text;
            auto drawn = [cover](ImU32 colour, ImU32 ground) {
                const ImU32 alpha = ImU32(float(colour >> 24) * cover + 0.5f);
                return drawn_text::contrast_ratio(drawn_text::over((colour & 0xffffffu) | alpha << 24, ground), ground);
            };
            std::vector<ImU32> grounds;
            for (size_t i = 0; i < quads.size(); ++i) {
                const GlyphQuad& q = quads[i];
                if (q.first < r.first_index || q.first >= r.first_index + 6 * r.glyphs.size())
                    continue;
                // Its outline, where one is drawn all around it (a run may join two texts, one of
                // them outlined).
                ImU32 edge = 0;
                int around = 0;
                for (const size_t j : same_glyph[q.uv])
                    if (j < i && same_clip(quads[j].clip, q.clip) && std::abs(quads[j].min.x - q.min.x) <= 1.5f &&
                        std::abs(quads[j].min.y - q.min.y) <= 1.5f &&
                        (quads[j].min.x != q.min.x || quads[j].min.y != q.min.y)) {
                        ++around;
                        edge = quads[j].colour;
                    }
                if (around < 8)
                    edge = 0;
                for (int k = 0; k < 9; ++k) {
                    const float f = 0.25f + 0.25f * static_cast<float>(k % 3), g = 0.25f + 0.25f * static_cast<float>(k / 3);
                    const ImVec2 p(q.min.x + f * (q.max.x - q.min.x), q.min.y + g * (q.max.y - q.min.y));
                    // (Where its clip hides it, or the other side's half of it is drawn over it.)
                    bool hidden = p.x < q.clip.x || p.x > q.clip.z;
                    for (const size_t j : halves)
                        hidden = hidden || (j > i && p.x >= quads[j].min.x && p.x <= quads[j].max.x && p.y >= quads[j].min.y &&
                                            p.y <= quads[j].max.y && p.x >= quads[j].clip.x && p.x <= quads[j].clip.z);
                    if (hidden)
                        continue;
                    auto seen = [&](float x) {
                        return drawn_text::seen_under(&shapes, ImVec2(x, p.y), UINT_MAX, 0xff000000u);
                    };
                    const ImU32 bar = grounds_seen[i][k] ? grounds_seen[i][k] : seen(p.x);
                    const ImU32 here = edge ? drawn_text::over(edge, bar) : bar;
                    if (drawn(r.colour, here) < 3.0 && drawn_text::contrast_ratio(seen(p.x - 1), seen(p.x + 1)) > 1.5)
                        continue; // (a bar's soft end)
                    grounds.push_back(here);
                }
            }
            if (grounds.empty())
                continue;
            ++read_on_pixels;
            double least = 99;
            ImU32 below = 0;
            for (const ImU32 g : grounds)
                if (const double at = drawn(r.colour, g); at < least) {
                    least = at;
                    below = g;
                }
            if (least >= 3.0)
                continue;
            // The value this text follows on its line, where it is a share.
            const drawn_text::PlacedRun* value = nullptr;
            for (const size_t v : tops) {
                const drawn_text::PlacedRun& before = runs[v];
                if (std::abs(before.baseline - r.baseline) < 0.5f && before.max.x < r.min.x &&
                    before.min.x >= c.width / 3 && before.text.find_first_not_of("0123456789.,") == std::string::npos &&
                    before.text.back() != '.' && (!value || before.min.x > value->min.x))
                    value = &before;
            }
            bool reachable = false;
            for (int step = 0; step <= 20 && !reachable; ++step)
                for (const ImU32 to : {0xff000000u, 0xffffffffu}) {
                    ImU32 shade = r.colour & 0xff000000u;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const int from = int((r.colour >> shift) & 0xffu), goal = int((to >> shift) & 0xffu);
                        shade |= ImU32(from + (goal - from) * step / 20) << shift;
                    }
                    reachable = reachable ||
                                (std::all_of(grounds.begin(), grounds.end(),
                                             [&](ImU32 g) { return drawn(shade, g) >= 3.0; }) &&
                                 (!value || drawn_text::contrast_ratio(shade, value->colour) >= 1.3));
                }
            EXPECT_FALSE(reachable) << "\"" << r.text << "\" " << std::hex << r.colour << " on " << below << std::dec
                                    << " reads " << least << " on its pixels (" << cover << " covered)";
        }
        if (c.pixels) {
            EXPECT_GE(read_on_pixels, 40) << "texts read on their pixels";
        }
        if (c.bars_grow || c.first_value)
            model(squad);
    }
}
