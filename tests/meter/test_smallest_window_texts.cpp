// The smallest meter window, 260 x 180, at the sizes 12, 16 and 28 in every design, in German,
// English and Chinese: every view's empty text (waiting for data, ready for a fight, a fight with
// nothing for the view yet) wraps inside the body, read back from the drawn glyphs; the cleanse
// and boss-condition views' chips leave the body room for their first row; the classic toolbar's
// combos show their choice whole or cut with dots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/live_view_model.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "tests/meter/header_test_support.h"
#include "tests/support/drawn_text.h"
#include "tests/support/wrapped_lines.h"
#include "uikit/menus.h"
#include "uikit/palette.h"
#include "views/event_views.h"

using namespace header_test;

namespace {

// What the companion tells in each state: nothing from the game yet, ready with no fight, a fight
// with no record for any view.
enum State { k_waiting, k_ready, k_empty_fight, k_state_count };
const char* const k_state_names[k_state_count] = {"waiting for data", "ready", "empty fight"};

std::string state_text(const char* design, State s)
{
    std::string t = std::string("T\t") + design + "\nS\t" + (s == k_waiting ? "0\t0" : "1\t0") + "\nPV\t31\n";
    if (s == k_empty_fight)
        t += "F\tVale Guardian\t1\t85000\t1\t1\t0\t0\t\t0\t5000\t-1\nFL\t0\t1\tVale Guardian\t85000\t1\t1\n";
    return t;
}

// Each view's German text in each state (null: the view shows no text there); `clmode` the
// cleanse view's chip.
struct EmptyView {
    const char* tab;
    int32_t clmode;
    const char* text[k_state_count];
};
const char* const k_waiting_text = "Warte auf Daten aus dem Spiel …";
const char* const k_ready_text = "Bereit – warte auf den nächsten Kampf";
const EmptyView k_empty_views[] = {
    {"dmg", 0, {k_waiting_text, k_ready_text, "Noch kein Schaden auf den Boss."}},
    {"taken", 0, {k_waiting_text, k_ready_text, "Noch kein erlittener Schaden."}},
    {"cc", 0, {k_waiting_text, k_ready_text, "Noch kein Breakbar-Schaden."}},
    {"boons", 0, {k_waiting_text, k_ready_text, "Noch keine Boons in diesem Kampf."}},
    {"def", 0, {k_waiting_text, k_ready_text, "Noch keine Werte in diesem Kampf."}},
    {"deaths", 0, {k_waiting_text, k_ready_text, "Noch keine Downs oder Tode in diesem Kampf."}},
    {"tskill", 0, {k_waiting_text, k_ready_text, "Noch kein erlittener Schaden."}},
    {"cleanse", 0, {k_waiting_text, k_ready_text, "Noch keine Cleanses oder Strips in diesem Kampf."}},
    {"cleanse", 1, {nullptr, nullptr, "Noch keine Cleanses in diesem Kampf."}},
    {"cleanse", 2, {nullptr, nullptr, "Noch keine Strips in diesem Kampf."}},
    {"debuff", 0, {k_waiting_text, k_ready_text, "Noch keine Zustände am Boss."}},
    {"raid", 0, {k_waiting_text, "Noch keine Spieler im Squad erkannt.", "Noch keine Spieler im Squad erkannt."}},
    {"compact", 0, {"Warte auf Daten …", "Bereit", nullptr}},
};

const int32_t k_sizes[] = {12, 16, 28};

// The drawn lines with the pieces of one line joined: a letter whose picture reaches under the next
// one ("W") reads as a run of its own.
std::vector<wrapped_lines::DrawnLine> joined_lines(const std::vector<wrapped_lines::DrawnLine>& lines)
{
    std::vector<wrapped_lines::DrawnLine> out;
    for (const wrapped_lines::DrawnLine& l : lines) {
        if (!out.empty() && out.back().baseline == l.baseline && l.left >= out.back().left &&
            l.left - out.back().right < 0.4f * l.size) {
            out.back().text += l.text;
            out.back().right = std::max(out.back().right, l.right);
            continue;
        }
        out.push_back(l);
    }
    return out;
}

// A letter whose picture begins left of its pen: at a line's start the body's left edge trims it
// by a fraction of a pixel, and a trimmed glyph reads as none.
bool reaches_left(char c)
{
    const ImFontGlyph* g = static_cast<unsigned char>(c) < 0x80 ? ImGui::GetFont()->FindGlyph(c) : nullptr;
    return g && g->X0 < 0;
}

// The lines, one after another, that together make `whole` (a text without blanks), each but for
// such a first letter; or, where `bottom` is above 0, those that make a start of it down to the
// last line drawn when the next would reach `bottom` (a body that scrolls shows the rest there, and
// a line the edge cuts reads as none); empty when none do.
std::vector<const wrapped_lines::DrawnLine*> lines_reading(const std::vector<wrapped_lines::DrawnLine>& lines,
                                                           const std::string& whole, float bottom)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<const wrapped_lines::DrawnLine*> mine;
        size_t at = 0;
        for (size_t j = i; j < lines.size() && at < whole.size(); ++j) {
            const std::string& t = lines[j].text;
            if (whole.compare(at, t.size(), t) == 0)
                at += t.size();
            else if (reaches_left(whole[at]) && whole.compare(at + 1, t.size(), t) == 0)
                at += 1 + t.size();
            else
                break;
            mine.push_back(&lines[j]);
        }
        const bool rest_below = bottom > 0 && at > 0 && mine.back() == &lines.back() &&
                                mine.back()->baseline + 2 * mine.back()->size > bottom;
        if (at == whole.size() || rest_below)
            return mine;
    }
    return {};
}

} // namespace

class SmallestWindowTexts : public ChineseFontFrames<HeaderFrames> {
protected:
    void SetUp() override
    {
        ChineseFontFrames<HeaderFrames>::SetUp();
        ASSERT_TRUE(use_sandbox_loader_font(loader));
    }
    void TearDown() override
    {
        g_selected_player.clear();
        ChineseFontFrames<HeaderFrames>::TearDown();
    }
    // The smallest window (or one `w` x `h`) in `design` on `tab` at `size` in the loader's font; frames until the
    // companion's `text` is read and the fonts at the size are delivered.
    void show(const char* design, const char* tab, int32_t size, const std::string& text, int32_t w = 260,
              int32_t h = 180)
    {
        copy_line_bounded(g_settings.theme, sizeof g_settings.theme, design);
        copy_line_bounded(g_settings.tab, sizeof g_settings.tab, tab);
        copy_line_bounded(g_settings.font, sizeof g_settings.font, "nexus");
        g_settings.fsize = size;
        g_settings.x = 120;
        g_settings.y = 160;
        g_settings.w = w;
        g_settings.h = h;
        g_pos_reset_pending = g_size_reset_pending = 1;
        g_selected_player.clear();
        mouse = ImVec2(-1000, -1000);
        companion_answers(text);
        chinese_frame();
        test_loader_deliver_fonts(loader);
        for (int i = 0; i < 3; ++i)
            chinese_frame();
    }
    // `check(lang, design, size)` in every language, design and size, the Chinese font settled.
    template <typename Check>
    void each_look(const Check& check)
    {
        for (const int32_t lang : {1, 2, 3}) {
            g_settings.lang = lang;
            if (lang == 3) {
                ASSERT_NE(settle_chinese_font(), nullptr);
            }
            for (const char* design : k_design_keys)
                for (const int32_t size : k_sizes)
                    check(lang, design, size);
        }
    }
    // The texts the meter window and its children drew in the last frame.
    static std::vector<drawn_text::PlacedRun> meter_runs()
    {
        std::vector<drawn_text::PlacedRun> runs;
        const ImGuiWindow* meter = ImGui::FindWindowByName(meter_window_name(0));
        for (const ImGuiWindow* w : GImGui->Windows)
            if (w->RootWindow == meter && w->LastFrameActive == ImGui::GetFrameCount())
                for (drawn_text::PlacedRun& r : drawn_text::placed_runs(w->DrawList, text_atlases()))
                    runs.push_back(std::move(r));
        return runs;
    }
    // A run that reads as `whole` (without blanks), or as a start of it (more than its first letter)
    // with the dots: a run that its clip cuts is not read.
    static const drawn_text::PlacedRun* reading(const std::vector<drawn_text::PlacedRun>& runs, const std::string& whole)
    {
        for (const drawn_text::PlacedRun& r : runs) {
            std::string start = r.text;
            if (start.size() > 3 && start.compare(start.size() - 3, 3, "...") == 0)
                start.resize(start.size() - 3);
            else if (start != whole)
                continue;
            if (start.size() > 1 && whole.compare(0, start.size(), start) == 0)
                return &r;
        }
        return nullptr;
    }
    // The body the views draw in: the meter window's content child, or the window itself where it
    // has none (the compact view).
    static const ImGuiWindow* body()
    {
        const ImGuiWindow* meter = ImGui::FindWindowByName(meter_window_name(0));
        for (const ImGuiWindow* w : GImGui->Windows)
            if (w->RootWindow == meter && w->LastFrameActive == ImGui::GetFrameCount() && std::strstr(w->Name, "/content_"))
                return w;
        return meter;
    }
};

TEST_F(SmallestWindowTexts, EveryEmptyViewsTextWrapsInsideTheBody)
{
    for (const ViewChoice& v : k_view_choices) {
        bool listed = false;
        for (const EmptyView& e : k_empty_views)
            listed = listed || std::strcmp(e.tab, v.key) == 0;
        EXPECT_TRUE(listed) << v.key << ": a view whose empty texts are not read";
    }
    each_look([&](int32_t lang, const char* design, int32_t size) {
        for (const EmptyView& e : k_empty_views)
            for (int s = 0; s < k_state_count; ++s) {
                if (!e.text[s])
                    continue;
                g_settings.clmode = e.clmode;
                show(design, e.tab, size, state_text(design, static_cast<State>(s)));
                const std::string text = translate(e.text[s]); // in the language the frames took up
                const std::string what = std::string(design) + " " + e.tab + " chip " +
                                         std::to_string(e.clmode) + " size " + std::to_string(size) +
                                         " lang " + std::to_string(lang) + ", " + k_state_names[s] +
                                         ": \"" + text + "\"";
                const ImGuiWindow* in = body();
                ASSERT_NE(in, nullptr) << what;
                const std::vector<wrapped_lines::DrawnLine> lines =
                    joined_lines(wrapped_lines::drawn_lines(0, text_atlases(), meter_window_name(0)));
                const std::vector<const wrapped_lines::DrawnLine*> mine =
                    lines_reading(lines, drawn_text::without_spaces(text),
                                  in->ScrollMax.y > 0 ? in->InnerClipRect.Max.y : 0.0f);
                if (mine.empty()) {
                    std::string seen;
                    for (const wrapped_lines::DrawnLine& l : lines)
                        seen += " | " + l.text;
                    ADD_FAILURE() << what << ": not drawn whole; drawn:" << seen;
                    continue;
                }
                for (const wrapped_lines::DrawnLine* l : mine)
                    EXPECT_LE(l->right, in->InnerClipRect.Max.x + 0.5f)
                        << what << ": \"" << l->text << "\" runs past the body";
            }
    });
    g_settings.clmode = 0;
}

// The cleanse view's chips take no more of the body than leaves its first row in view (in German at
// size 28 their two lines took all of it in the classic designs), and each chip reads whole.
TEST_F(SmallestWindowTexts, CleanseChipsLeaveTheFirstRowInView)
{
    const std::string rows = "CL\t7\tBrakk Ironhide\tBerserker\t#FFD166\t1\t0\t3\t0\t0\t4000\t0\t0\tbrakk.7\n"
                             "CL\t8\tAurelia Dawnguard\tFirebrand\t#72C1D9\t1\t1\t1\t1\t1\t900\t500\t300\tacc.8\n";
    const std::string first = drawn_text::without_spaces("Brakk Ironhide");
    each_look([&](int32_t lang, const char* design, int32_t size) {
        g_settings.clmode = 0;
        show(design, "cleanse", size, state_text(design, k_empty_fight) + rows);
        const std::string what =
            std::string(design) + " cleanse size " + std::to_string(size) + " lang " + std::to_string(lang);
        const std::vector<drawn_text::PlacedRun> runs = meter_runs();
        EXPECT_NE(reading(runs, first), nullptr) << what << ": the first row is not in view";
        for (const char* chip : {"Beides", "Cleanses", "Strips"}) {
            const std::string label = drawn_text::without_spaces(translate(chip));
            bool whole = false;
            for (const drawn_text::PlacedRun& r : runs)
                whole = whole || r.text == label;
            EXPECT_TRUE(whole) << what << ": the chip \"" << translate(chip) << "\" does not read whole";
        }
    });
}

// The boss-condition view's fight line and chips ("Alle" and one per condition) leave its first row
// in view (in German at size 28 they filled the whole body in the classic designs); each chip that
// is drawn reads whole, and a condition whose chip the line leaves out comes into it by the dots
// chip, on the chips' line: also in a window just wide enough for the dots chip after the first
// chips. A window with room (260 x 420 at size 16) shows the fight's line and every chip at the
// rows' size, on as many lines as they take.
TEST_F(SmallestWindowTexts, BossConditionChipsLeaveTheFirstRowInView)
{
    // The conditions of the sandbox's boss fight, as many as a boss carries.
    struct Condition {
        const char* id;
        const char* short_name;
        const char* name;
        bool stacking;
        const char* value; // average stacks, or the percent of the time
    };
    const Condition conditions[] = {
        {"738", "Verw", "Vulnerability", true, "14.7"}, {"737", "Brn", "Burning", true, "5.8"},
        {"736", "Blu", "Bleeding", true, "30.1"},       {"19426", "Qual", "Torment", true, "10.9"},
        {"723", "Gift", "Poisoned", true, "5.7"},        {"861", "Konf", "Confusion", true, "1.8"},
        {"742", "Schw", "Weakness", false, "84.9"},      {"721", "Krpl", "Crippled", false, "68.4"}};
    std::string records = "DH\tVale Guardian\t0\t85000\n";
    for (const Condition& c : conditions)
        records += std::string("DB\t") + c.id + "\t" + c.short_name + "\t" + c.name + "\t" + (c.stacking ? "1" : "0") +
                   "\t" + c.value + "\n";
    records += "DU\t7\tBrakk Ironhide\tBerserker\t#FFD166\t1\t0\t40\t9\t3\t20\t6\t1\t1\t40\t30\tbrakk.7\n"
               "DU\t8\tAurelia Dawnguard\tFirebrand\t#72C1D9\t1\t1\t12\t5\t2\t9\t4\t0.8\t0.5\t30\t20\tacc.8\n";
    // The chip's label without blanks, with the decimal point or comma.
    auto chip = [](const Condition& c, bool comma) {
        std::string v = c.value;
        if (comma)
            std::replace(v.begin(), v.end(), '.', ',');
        return std::string(c.short_name) + v + (c.stacking ? "" : "%");
    };
    auto chip_run = [&](const std::vector<drawn_text::PlacedRun>& runs, const Condition& c) {
        for (const drawn_text::PlacedRun& r : runs)
            if (r.text == chip(c, true) || r.text == chip(c, false))
                return &r;
        return static_cast<const drawn_text::PlacedRun*>(nullptr);
    };
    auto dump = [](const std::vector<drawn_text::PlacedRun>& runs) {
        std::string seen;
        for (const drawn_text::PlacedRun& r : runs)
            seen += " | " + r.text + "@" + std::to_string(r.font_size);
        return seen;
    };
    each_look([&](int32_t lang, const char* design, int32_t size) {
        g_settings.dbid = 738; // the first condition: Brakk leads it
        const std::string text = state_text(design, k_empty_fight) + records;
        show(design, "debuff", size, text);
        const std::string what =
            std::string(design) + " debuff size " + std::to_string(size) + " lang " + std::to_string(lang);
        std::vector<drawn_text::PlacedRun> runs = meter_runs();
        EXPECT_NE(reading(runs, drawn_text::without_spaces("Brakk Ironhide")), nullptr)
            << what << ": the first row is not in view";
        EXPECT_NE(reading(runs, drawn_text::without_spaces(translate("Alle"))), nullptr)
            << what << ": the chip \"" << translate("Alle") << "\" does not read";
        for (const drawn_text::PlacedRun& r : runs)
            for (const Condition& c : conditions)
                if (r.text.rfind(c.short_name, 0) == 0 && r.text.size() > std::strlen(c.short_name) + 1) {
                    EXPECT_TRUE(r.text == chip(c, true) || r.text == chip(c, false))
                        << what << ": the chip of " << c.name << " reads \"" << r.text << "\"";
                }
        auto dots_run = [&] {
            const drawn_text::PlacedRun* dots = nullptr;
            for (const drawn_text::PlacedRun& r : runs)
                if (r.text == "...")
                    dots = &r;
            return dots;
        };
        auto click_dots = [&](const drawn_text::PlacedRun& dots) {
            click_with(dots.centre(), [this] { chinese_frame(); });
            mouse = ImVec2(-1000, -1000);
            chinese_frame();
            runs = meter_runs();
        };
        // Every condition's chip in view, or brought into it by the dots chip, which stands on the
        // chips' line inside the body.
        auto every_page = [&](const std::string& where) {
            std::vector<bool> seen(std::size(conditions), false);
            for (size_t click = 0; click <= std::size(conditions); ++click) {
                for (size_t i = 0; i < std::size(conditions); ++i)
                    seen[i] = seen[i] || chip_run(runs, conditions[i]);
                const drawn_text::PlacedRun* dots = dots_run();
                if (!dots)
                    break;
                const drawn_text::PlacedRun* all = reading(runs, drawn_text::without_spaces(translate("Alle")));
                EXPECT_TRUE(all && std::fabs(dots->baseline - all->baseline) < 0.5f)
                    << where << ": the dots chip is not on the chips' line" << dump(runs);
                EXPECT_LE(dots->max.x, body()->InnerClipRect.Max.x - 6) // the chip's padding right of its label
                    << where << ": the dots chip runs past the body" << dump(runs);
                click_dots(*dots);
                EXPECT_NE(reading(runs, drawn_text::without_spaces("Brakk Ironhide")), nullptr)
                    << where << ": the first row left the view after a click on the dots";
            }
            for (size_t i = 0; i < std::size(conditions); ++i)
                EXPECT_TRUE(seen[i]) << where << ": the chip of " << conditions[i].name << " never comes into view";
        };
        const bool paged = dots_run() != nullptr;
        every_page(what);
        if (paged) {
            // The narrowest window whose line from the first condition on takes one more chip,
            // found by trying widths (the chips are as wide as the font makes them): there the
            // dots chip after them keeps less than a pixel to spare.
            auto first_page = [&](int32_t w) {
                show(design, "debuff", size, text, w, 180);
                runs = meter_runs();
                for (size_t click = 0; click < std::size(conditions) && !chip_run(runs, conditions[0]); ++click)
                    if (const drawn_text::PlacedRun* dots = dots_run())
                        click_dots(*dots);
                size_t chips = 0;
                for (const Condition& c : conditions)
                    chips += chip_run(runs, c) != nullptr;
                return chips;
            };
            const size_t chips = first_page(260);
            int32_t narrow = 260, wide = 520;
            ASSERT_GT(first_page(wide), chips) << what << ": no more chips on a line twice as wide";
            while (wide - narrow > 1) {
                const int32_t w = (narrow + wide) / 2;
                if (first_page(w) > chips)
                    wide = w;
                else
                    narrow = w;
            }
            const std::string where = what + " " + std::to_string(wide) + "x180";
            first_page(wide);
            ASSERT_NE(dots_run(), nullptr) << where << ": no dots chip" << dump(runs);
            every_page(where);
        }
        if (size != 16)
            return;
        // A window wider by half (436 x 180), whose body leaves the chips one line, smaller than
        // the rows' text: there each chip's label, rounded up to whole pixels at that size, took
        // up to a pixel more than its part of the line, and the last chip dropped to a second line.
        show(design, "debuff", size, text, 436, 180);
        runs = meter_runs();
        std::vector<const drawn_text::PlacedRun*> chips;
        for (const Condition& c : conditions)
            if (const drawn_text::PlacedRun* r = chip_run(runs, c))
                chips.push_back(r);
        ASSERT_FALSE(chips.empty()) << what << " 436x180: no chip" << dump(runs);
        if (chips.front()->font_size < size - 0.1f && chips.front()->font_size > k_least_chip_text_scale * size + 0.1f) {
            for (const drawn_text::PlacedRun* r : chips)
                EXPECT_LT(std::fabs(r->baseline - chips.front()->baseline), 0.5f)
                    << what << " 436x180: the chips, made smaller for one line, take two" << dump(runs);
        }
        // A window with room below the chips' wrapped lines: the fight's line, and every chip at
        // the size of the rows' text.
        show(design, "debuff", size, text, 260, 420);
        runs = meter_runs();
        const drawn_text::PlacedRun* row = reading(runs, drawn_text::without_spaces("Brakk Ironhide"));
        if (!row) {
            ADD_FAILURE() << what << " 260x420: the first row is not in view";
            return;
        }
        // Its "V" reaches left of its pen: at the body's left edge the trimmed glyph reads as none.
        EXPECT_TRUE(reading(runs, "ValeGuardian") || (reaches_left('V') && reading(runs, "aleGuardian")))
            << what << " 260x420: no fight's line where there is room";
        for (const Condition& c : conditions) {
            const drawn_text::PlacedRun* r = chip_run(runs, c);
            EXPECT_TRUE(r && std::fabs(r->font_size - row->font_size) < 0.1f) // sizes read back from the quads
                << what << " 260x420: the chip of " << c.name << " not whole at the rows' size" << dump(runs);
        }
    });
    g_settings.dbid = 0;
}

// The classic designs' toolbar: the view and fight combos show their choice whole or cut with the
// dots, on every view. ImGui clips a preview at the arrow mid-letter ("Debuffs on the bos" in
// English at size 28).
TEST_F(SmallestWindowTexts, ToolbarCombosShowTheirChoiceWholeOrCutWithDots)
{
    each_look([&](int32_t lang, const char* design, int32_t size) {
        if (std::strcmp(design, "classic") != 0 && std::strcmp(design, "zevuzizuvo") != 0)
            return;
        for (const ViewChoice& v : k_view_choices) {
            if (std::strcmp(v.key, "compact") == 0)
                continue; // no toolbar
            show(design, v.key, size, state_text(design, k_empty_fight));
            const std::string what = std::string(design) + " " + v.key + " size " + std::to_string(size) + " lang " +
                                     std::to_string(lang);
            // The toolbar's texts: those above the body the views draw in.
            const float body_top = body()->InnerClipRect.Min.y;
            std::vector<drawn_text::PlacedRun> runs = meter_runs();
            runs.erase(std::remove_if(runs.begin(), runs.end(),
                                      [&](const drawn_text::PlacedRun& r) { return r.centre().y > body_top; }),
                       runs.end());
            std::vector<std::string> choices{drawn_text::without_spaces(translate(v.label))};
            if (!g_live_view.fight_list.empty())
                choices.push_back(drawn_text::without_spaces(format_fight_entry_label(g_live_view.fight_list.front())));
            EXPECT_NE(reading(runs, choices.front()), nullptr) << what << ": the view combo shows no choice";
            for (const std::string& whole : choices)
                for (const drawn_text::PlacedRun& r : runs)
                    EXPECT_FALSE(r.text.size() > 1 && r.text.size() < whole.size() &&
                                 whole.compare(0, r.text.size(), r.text) == 0)
                        << what << ": \"" << r.text << "\" is \"" << whole << "\" cut without dots";
        }
    });
}
