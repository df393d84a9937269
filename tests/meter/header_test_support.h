// Meter frames with a companion answer of our own making and a mouse that clicks: the header, menu
// and toolbar tests drive the windows as a user does, through ImGui's input (mouse position and
// button per frame), and read back settings, selections, queued posts and the clipboard.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/cjk_glyphs.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "meter/header_strip.h"
#include "services/companion_link.h"
#include "tests/meter/test_meter_window_fixture.h"
#include "tests/support/chinese_font.h"
#include "uikit/design_art.h"

namespace header_test {

struct FakeLink {
    CompanionAnswer answer;
    std::string text;
};
inline FakeLink g_fake_link;

inline bool read_fake_link(int32_t, uint32_t handled_seq, bool copy_always, CompanionAnswer& out, std::string& text)
{
    out = g_fake_link.answer;
    if (!copy_always && out.seq == handled_seq)
        return false;
    text = g_fake_link.text;
    return true;
}

// A companion text of protocol version 31: a current boss fight of 1:25 with three players, an
// earlier fight and a trash aggregate, and two phases.
inline std::string companion_fight_text()
{
    return "T\tdetails\nS\t1\t3\nPV\t31\n"
           "F\tVale Guardian\t1\t85000\t1\t1\t900000\t10588\t\t0\t5000\t-1\n"
           "FL\t0\t1\tVale Guardian\t85000\t1\t1\n"
           "FL\t1\t0\tGorseval\t120000\t1\t1\n"
           "FL\t2\t0\tTrash\t30000\t2\t3\n"
           "FG\t235000\t5\t0\n"
           "PH\t0\t0\t40000\nPH\t1\t40000\t85000\n"
           "R\t7\tAnna\tDruid\t#20c020\t1\t1\t5000\t5000\t425000\t47\t-1\tanna.1\n"
           "R\t8\tBo\tWeaver\t#c02020\t1\t0\t4000\t4000\t340000\t38\t-1\tbo.2\n"
           "R\t9\tCyrillianus\tScourge\t#2020c0\t2\t0\t1588\t1588\t135000\t15\t-1\t\n";
}

class HeaderFrames : public MeterFrames {
protected:
    void SetUp() override
    {
        MeterFrames::SetUp();
        g_fake_link = FakeLink{};
        g_companion_answer_reader = read_fake_link;
        reset_header_strip_state();
        std::lock_guard<std::mutex> lock(g_link_lock);
        g_companion_posts.clear();
    }
    void TearDown() override
    {
        g_companion_answer_reader = read_empty_link_state;
        MeterFrames::TearDown();
    }

    // The companion answers with `text` from the next frame on.
    static void companion_answers(const std::string& text)
    {
        g_fake_link.text = text;
        g_fake_link.answer.ok = 1;
        g_fake_link.answer.online = 1;
        ++g_fake_link.answer.seq;
    }
    // The companion goes away: the windows fall back to the own engine's text.
    static void companion_leaves()
    {
        g_fake_link.answer.ok = 0;
        g_fake_link.answer.online = 0;
    }

    // A left click at `p`: hover, press and release in three frames.
    void click(ImVec2 p)
    {
        click_with(p, [this] { frame(); });
    }
    // A right click at `p` (ImGui sees the press in one frame).
    void right_click(ImVec2 p)
    {
        mouse = p;
        frame();
        ImGui::GetIO().MouseDown[1] = true;
        frame_keeping_buttons();
        ImGui::GetIO().MouseDown[1] = false;
        frame_keeping_buttons();
    }
    // A frame that leaves the right button as the test set it.
    void frame_keeping_buttons()
    {
        new_frame();
        draw_every_meter_window();
        ImGui::Render();
    }

    // Centre of button `i` of window 1's header strip (0 menu ... 5 close; -1 the chain when
    // docked), laid out as the strip lays them out.
    static ImVec2 strip_button(int32_t i, bool docked = false)
    {
        const float h = g_header_strip_height;
        const float side = h - 3.0f;
        const int32_t nb = docked ? 7 : 6;
        const float r = g_settings.x + g_settings.w - 3.0f - static_cast<float>(nb) * side;
        const float x = r + static_cast<float>(i + (docked ? 1 : 0)) * side;
        return ImVec2(x + 0.5f * side, g_settings.y + 1.5f + 0.5f * side);
    }

    static size_t posts_to(const char* path)
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        size_t n = 0;
        for (const CompanionPost& p : g_companion_posts)
            n += p.path == path && p.body == "{}";
        return n;
    }

    // Moves the mouse over the rectangle in steps, a frame each, until ImGui reports the item `id`
    // under it; `at` is the first place found. The tests find rows and buttons as a user does, by
    // pointing at them, instead of recomputing every layout.
    bool point_at(ImGuiID id, ImVec2 min, ImVec2 max, ImVec2& at, float step_x = 6.0f, float step_y = 3.0f)
    {
        return point_at_either(id, id, min, max, at, step_x, step_y);
    }
    bool point_at_either(ImGuiID id, ImGuiID other, ImVec2 min, ImVec2 max, ImVec2& at, float step_x = 6.0f,
                         float step_y = 3.0f)
    {
        for (float y = min.y; y <= max.y; y += step_y)
            for (float x = min.x; x <= max.x; x += step_x) {
                mouse = ImVec2(x, y);
                frame();
                if (GImGui->HoveredId == id || GImGui->HoveredId == other) {
                    at = mouse;
                    return true;
                }
            }
        return false;
    }
    // The same over a window's rectangle.
    bool point_at(ImGuiID id, ImGuiWindow* w, ImVec2& at, float step_x = 6.0f, float step_y = 3.0f)
    {
        return w && point_at(id, w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y), at, step_x, step_y);
    }
    // The popup opened last, null when none is open.
    static ImGuiWindow* top_popup()
    {
        ImGuiContext& g = *GImGui;
        return g.OpenPopupStack.Size > 0 ? g.OpenPopupStack.back().Window : nullptr;
    }
    static ImGuiID id_in(ImGuiID seed, const char* label) { return ImHashStr(label, 0, seed); }
    // A menu item's id: newer ImGui versions push the label and give the row an empty one.
    static ImGuiID menu_item_id(ImGuiID seed, const char* label) { return ImHashStr("", 0, ImHashStr(label, 0, seed)); }
    static ImGuiID id_in(ImGuiID seed, int n) { return ImHashData(&n, sizeof n, seed); }
};

// A meter fixture with the Chinese atlas: the atlases get textures of no GPU, and a frame is drawn as
// the render callback draws it (the font upkeep, then the meter windows with the Chinese font pushed
// while there is one; `after_windows` runs inside the push).
template <typename Base>
class ChineseFontFrames : public Base {
protected:
    void SetUp() override
    {
        set_font_texture_factory(&textures);
        Base::SetUp();
        g_ui_language_chinese = 0;
    }
    void TearDown() override
    {
        Base::TearDown();
        set_font_texture_factory(nullptr);
        g_ui_language_chinese = -1;
        reset_cjk_glyphs_for_test();
    }
    virtual void after_windows() {}
    void chinese_frame()
    {
        update_cjk_font();
        this->new_frame();
        draw_with_chinese_font([&] {
            draw_every_meter_window();
            after_windows();
        });
        ImGui::Render();
    }
    // Frames until a Chinese atlas is active, each build's thread waited for.
    ImFont* settle_chinese_font()
    {
        for (int i = 0; i < 8 && !chinese_font_to_push(); ++i) {
            chinese_frame();
            wait_for_font_builds();
        }
        chinese_frame();
        return chinese_font_to_push();
    }

    NoGpuTextures textures;
};

} // namespace header_test
