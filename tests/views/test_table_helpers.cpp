// The table helpers in a headless frame: the cell padding of each design's row gap and the row
// colours, the specialisation picture or stripe, the text shortened to its cell with its tooltip,
// and the label-over-value cell.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "tests/meter/headless_frame.h"
#include "uikit/drawing_kit.h"
#include "uikit/image_table.h"
#include "uikit/palette.h"
#include "views/table_helpers.h"

namespace {

// Only the address matters: it serves as a texture handle that no real texture shares, so a draw
// command carrying it proves that the picture was drawn.
int g_fake_texture = 0;

class TableHelpers : public HeadlessFrame {
protected:
    void SetUp() override
    {
        HeadlessFrame::SetUp();
        // Copies the whole struct, so a test may change any setting; TearDown writes the copy
        // back.
        saved = g_settings;
        g_fairy_look = 0;
        init_live_view_model(g_live_view); // German texts: no overrides, no English flag
    }
    void TearDown() override
    {
        HeadlessFrame::TearDown();
        clear_image_texture_cache();
        g_settings = saved;
        g_live_view.design_name = "classic";
        g_fairy_look = 0;
    }
    // Sets the key in both the settings and the live view model. The copy is unbounded, so the key
    // and its terminator must fit in theme. The saved settings don't cover design_name, which is
    // why TearDown resets it separately.
    static void design(const char* key)
    {
        std::strcpy(g_settings.theme, key);
        g_live_view.design_name = key;
    }
    Settings saved;
};

} // namespace

TEST_F(TableHelpers, CellPaddingOfEachDesign)
{
    struct Case {
        const char* design;
        int32_t rowgap, crowgap;
        float spacing;
        ImVec2 padding;
    };
    // Expected paddings round half the gap down. Classic follows a crowgap of 0 or more (7 gives
    // 3, 0 gives 0), while details and fairy follow rowgap even when crowgap is 0 (6 gives 3, 3
    // gives 1). A spacing of 4.9 must give the same 3 as 4.
    const Case cases[] = {
        {"classic", 1, -1, 4, ImVec2(4, 3)}, {"classic", 1, 0, 4, ImVec2(4, 0)},  {"classic", 1, 7, 4, ImVec2(4, 3)},
        {"classic", 1, -1, 4.9f, ImVec2(4, 3)}, {"zevuzizuvo", 9, -1, 6, ImVec2(4, 4)}, {"details", 1, -1, 4, ImVec2(4, 0)},
        {"details", 6, 0, 4, ImVec2(4, 3)},  {"fairy", 3, 0, 4, ImVec2(4, 1)},
    };
    begin_frame();
    for (const Case& c : cases) {
        design(c.design);
        g_settings.rowgap = c.rowgap;
        g_settings.crowgap = c.crowgap;
        ImGui::GetStyle().ItemSpacing.y = c.spacing;
        const ImVec2 p = table_row_cell_padding();
        EXPECT_FLOAT_EQ(p.x, c.padding.x) << c.design;
        EXPECT_FLOAT_EQ(p.y, c.padding.y) << c.design << " rowgap " << c.rowgap << " crowgap " << c.crowgap;
    }
    // The spacing lives in ImGui's style, which restoring g_settings doesn't reach.
    ImGui::GetStyle().ItemSpacing.y = 4;
}

TEST_F(TableHelpers, RowStylePushesTwoColoursAndOneValue)
{
    struct Case {
        uint8_t fairy;
        int32_t fy_br;
        ImU32 alt;
    };
    // The top byte is the alpha. The two fairy rows pin the brightness step: 65 still gives the
    // faint white, 66 already the stronger one.
    const Case cases[] = {{0, 100, 0x46000000}, {1, 65, 0x16ffffff}, {1, 66, 0x3cffffff}};
    begin_frame();
    design("classic");
    for (const Case& c : cases) {
        g_fairy_look = c.fairy;
        g_settings.fy_br = c.fy_br;
        ImGuiContext& g = *GImGui;
        // Stack sizes from before the push, so the differences count only what the helper pushed.
        // The pops below rely on the same constants, and a wrong count would unbalance ImGui's
        // stacks.
        const int colours = g.ColorStack.Size;
        const int vars = g.StyleVarStack.Size;
        push_table_row_style();
        EXPECT_EQ(g.ColorStack.Size - colours, k_table_row_style_colours);
        EXPECT_EQ(g.StyleVarStack.Size - vars, k_table_row_style_vars);
        EXPECT_EQ(ImGui::GetColorU32(ImGuiCol_TableRowBg), 0u);
        // Reads the stored colour directly, because GetColorU32 would also multiply in the style's
        // global alpha.
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(ImGui::GetStyleColorVec4(ImGuiCol_TableRowBgAlt)), c.alt);
        EXPECT_FLOAT_EQ(ImGui::GetStyle().CellPadding.y, table_row_cell_padding().y);
        ImGui::PopStyleVar(k_table_row_style_vars);
        ImGui::PopStyleColor(k_table_row_style_colours);
    }
}

TEST_F(TableHelpers, SpecIconOrStripe)
{
    loader->make_texture = [](const void*, size_t, uint32_t& w, uint32_t& h) -> void* {
        w = h = 32;
        return &g_fake_texture;
    };
    struct Case {
        const char* spec;
        uint8_t sicon;
        bool picture;
    };
    // The stripe has three causes here: pictures switched off, an empty name, and a name that has
    // no picture.
    const Case cases[] = {{"Druid", 1, true}, {"Druid", 0, false}, {"", 1, false}, {"Kartoffel", 1, false}};
    for (const Case& c : cases) {
        g_settings.sicon = c.sicon;
        begin_frame();
        const float f = ImGui::GetFontSize();
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const int from = vertex_count();
        draw_spec_icon(c.spec, 0xff00ff00);
        const ImVec2 after = ImGui::GetCursorScreenPos();
        EXPECT_FLOAT_EQ(after.y, p.y) << c.spec << ": same line";
        if (c.picture) {
            EXPECT_FLOAT_EQ(after.x, p.x + 1.1f * f + 4) << c.spec;
            bool image = false;
            // ImGui starts a new draw command when the texture changes, so the picture shows up as
            // a command with the fake handle.
            for (const ImDrawCmd& cmd : draw_list()->CmdBuffer)
                image = image || cmd.TextureId == static_cast<ImTextureID>(&g_fake_texture);
            EXPECT_TRUE(image) << "the picture is drawn";
        } else {
            EXPECT_FLOAT_EQ(after.x, p.x + 7) << c.spec << " " << int(c.sicon);
            EXPECT_EQ(vertices_with_colour(from, 0xff00ff00), 4) << "one stripe";
            // A plain filled rectangle writes its top left corner first and its top right second,
            // so their distance is the stripe's width.
            EXPECT_FLOAT_EQ(draw_list()->VtxBuffer[from + 1].pos.x - draw_list()->VtxBuffer[from].pos.x, 3.0f);
        }
        end_frame();
    }
}

TEST_F(TableHelpers, ClippedTextShortensToItsCellAndExplainsOnHover)
{
    const std::string name = "Sehr langer Spielername";
    begin_frame();
    ASSERT_TRUE(ImGui::BeginTable("t", 1, ImGuiTableFlags_SizingFixedFit));
    ImGui::TableSetupColumn("c", ImGuiTableColumnFlags_WidthFixed, 5.0f);
    ImGui::TableNextColumn();
    draw_clipped_text(0xffffffff, name, true);
    // Must be read before EndTable, which submits the table itself as the last item.
    const float width = ImGui::GetItemRectSize().x;
    ImGui::EndTable();
    EXPECT_FLOAT_EQ(width, ImGui::CalcTextSize(ellipsize_to_width(nullptr, name, 8).c_str()).x)
        << "a 5-pixel column is shortened for 8 pixels";
    end_frame();

    // A text that fits, hovered with the tooltip flag: no tooltip. A shortened one: the tooltip.
    for (bool fits : {true, false}) {
        const std::string text = fits ? "Anna" : name;
        // ImGui finds the hovered window from the previous frame's layout, so one frame is not
        // enough for a tooltip.
        for (int i = 0; i < 3; ++i) {
            mouse = ImVec2(20, 22);
            begin_frame(ImVec2(fits ? 300 : 60, 100));
            draw_clipped_text(0xffffffff, text, true);
            end_frame();
        }
        // ImGui keeps a tooltip window after it closes, so finding it proves nothing without
        // Active.
        ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
        const bool shown = tip && tip->Active;
        EXPECT_EQ(shown, !fits) << text;
    }
}

TEST_F(TableHelpers, LabelOverValueCell)
{
    MeterPalette pal;
    pal.dim_text = 0xff0000aa;
    pal.cell_text = 0xff00aa00;
    begin_frame();
    ASSERT_TRUE(ImGui::BeginTable("k", 2));
    ImGui::TableNextRow();
    const int from = vertex_count();
    draw_label_value_cell(pal, "Krit", "42 %");
    EXPECT_EQ(ImGui::TableGetColumnIndex(), 0);
    draw_label_value_cell(pal, "Flanke", "7 %");
    EXPECT_EQ(ImGui::TableGetColumnIndex(), 1);
    ImGui::EndTable();
    // Each visible glyph is a quad of four vertices: 4 + 6 letters give 40. The values have 3 + 2
    // visible glyphs, which gives 20.
    EXPECT_EQ(vertices_with_colour(from, pal.dim_text), 4 * 10) << "\"Krit\" and \"Flanke\" in the dim colour";
    EXPECT_EQ(vertices_with_colour(from, pal.cell_text), 4 * 5) << "the values in the cell colour (blanks draw nothing)";
    end_frame();
}
