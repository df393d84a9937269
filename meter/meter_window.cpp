// [SECTION] State shared with other steps
// [SECTION] Names
// [SECTION] Fade
// [SECTION] Fonts
// [SECTION] Style
// [SECTION] Frame pieces
// [SECTION] Lock overlay
// [SECTION] The window
#include "meter/meter_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/frame_state.h"
#include "core/options_window.h"
#include "core/settings.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "fonts/embedded_fonts.h"
#include "meter/classic_header.h"
#include "meter/compact_view.h"
#include "meter/docking.h"
#include "meter/fairy_backdrop.h"
#include "meter/header_strip.h"
#include "meter/picture_levels.h"
#include "meter/side_overlays.h"
#include "platform/clock.h"
#include "services/fonts.h"
#include "uikit/drawing_kit.h"
#include "uikit/vector_icons.h"
#include "views/content_area.h"

// [SECTION] State shared with other steps ------------------------------------------------------------

float g_window_alpha[4] = {};
// -1 means no request, and likewise no dragged window below, because 0 is a valid window index.
int32_t g_undock_request = -1;
int32_t g_dragged_window = -1;
uint8_t g_drag_moved = 0;
uint8_t g_drag_resized = 0;
uint8_t g_header_shown[4] = {};
// For each window: x, y and edge length of the lock button on screen. draw_lock_overlay takes an
// edge of 4 or less as "not drawn yet".
float g_lock_button_rects[4][4] = {};

void reset_meter_window_state()
{
    // Starting from 0 makes each window fade in after a reset instead of appearing at full
    // strength.
    std::fill(std::begin(g_window_alpha), std::end(g_window_alpha), 0.0f);
    g_undock_request = -1;
    g_dragged_window = -1;
    g_drag_moved = 0;
    g_drag_resized = 0;
    g_test_mode = 0;
    std::fill(std::begin(g_header_shown), std::end(g_header_shown), uint8_t{0});
    for (auto& r : g_lock_button_rects)
        std::fill(std::begin(r), std::end(r), 0.0f);
    // The pointer belongs to the font atlas and is valid only while a window body is drawn, so it
    // must not outlive a reset.
    g_number_font = nullptr;
    reset_header_strip_state();
    reset_side_overlays();
    reset_docking_state();
    reset_compact_view_state();
}

static bool compact_view() { return std::strcmp(g_settings.tab, "compact") == 0; }

// [SECTION] Names ------------------------------------------------------------------------------------

const char* meter_window_name(int32_t index)
{
    // ImGui shows only the part before "##" but hashes the whole string for the id. The four
    // windows share a title and still keep separate state.
    static const char* const k_names[4] = {"QEL Live-Meter##qellive", "QEL Live-Meter##qellive2",
                                           "QEL Live-Meter##qellive3", "QEL Live-Meter##qellive4"};
    // An index outside 0 to 3 falls back to the first name instead of reading past the table.
    return k_names[index >= 0 && index < 4 ? index : 0];
}

const char* lock_overlay_name(int32_t index)
{
    // These names have no visible part. They must differ from the meter names, or both would draw
    // into one ImGui window.
    static const char* const k_names[4] = {"##qellock1", "##qellock2", "##qellock3", "##qellock4"};
    return k_names[index >= 0 && index < 4 ? index : 0];
}

// [SECTION] Fade -------------------------------------------------------------------------------------

static bool inside(const WindowSettings& s, ImVec2 p)
{
    // All four edges count as inside. The stored rectangle is used, so this also works for a
    // window that ImGui does not draw at the moment.
    return p.x >= s.x && p.x <= s.x + s.w && p.y >= s.y && p.y <= s.y + s.h;
}

// While window n is swapped in its slot holds window 1, so the slots are exactly "the others".
static bool mouse_over_other_window(ImVec2 mouse)
{
    for (int32_t slot = 1; slot <= 3; ++slot) {
        const MeterWindowRecord& r = g_window_slots[slot];
        // Unused or hidden slots can still hold an old rectangle, which must not count as hovered.
        if (r.used && r.settings.visible && inside(r.settings, mouse))
            return true;
    }
    return false;
}

float meter_target_alpha(uint64_t now_ms, ImVec2 mouse)
{
    // The rules are ordered and the first match decides. Open options come first, so the user sees
    // the window while setting it up, even on a competitive map.
    if (g_options_open)
        return 1.0f;
    // Stands before the combat and hover rules, so neither can bring the window back on such a
    // map.
    if (g_settings.au_pvp && g_competitive_map)
        return 0.0f;
    if (g_settings.au == 0)
        return 1.0f;
    if (g_in_combat)
        return 1.0f;
    // With the game running, its own fight flag counts; otherwise the flag gathered from the fight
    // list of the shown data is used.
    if (g_game_running ? g_fight_active : g_view_fight_running)
        return 1.0f;
    // Keeps the window up until the hold time has run out, even when no other rule asks for it.
    if (now_ms < g_auto_hide_until_ms)
        return 1.0f;
    if (g_settings.au_hov) {
        if (inside(g_settings, mouse))
            return 1.0f;
        // With au_hova at 1, hovering another visible meter window shows this one too, so the
        // windows appear together.
        if (g_settings.au_hova == 1 && mouse_over_other_window(mouse))
            return 1.0f;
    }
    // Mode 1 dims to a percentage, so au_a at 30 gives 0.3. Other non-zero modes fade out
    // completely.
    if (g_settings.au == 1)
        return static_cast<float>(g_settings.au_a) / 100.0f;
    return 0.0f;
}

float step_fade_alpha(float alpha, float target, float dt_seconds)
{
    // Each step covers a share of the remaining way. At 60 frames a second the share is 0.1, so a
    // fade from 1 to 0 goes 0.9, 0.81 and so on. The limits keep a frame longer than a sixth of a
    // second from overshooting and a negative time from running backwards.
    const float k = std::min(6.0f * std::max(dt_seconds, 0.0f), 1.0f);
    alpha += (target - alpha) * k;
    // Shares of a remainder never quite reach the target, so the last hundredth is a jump.
    if (std::fabs(target - alpha) < 0.01f)
        alpha = target;
    return alpha;
}

// [SECTION] Fonts ------------------------------------------------------------------------------------

// Null (the default font) for "", "nexus", "same" and keys the loader has not delivered yet.
static ImFont* meter_font_for(const char* key) { return find_font_by_name(key); }

// An embedded font is registered at `fsize` already, so it needs no scaling; the loader's fonts do.
static bool font_key_is_embedded(const char* key)
{
    for (const EmbeddedFontRow& row : k_embedded_fonts)
        if (std::strcmp(row.key, key) == 0)
            return true;
    return false;
}

// A null entry means the default font. Callers must test for it before pushing.
struct MeterFonts {
    ImFont* main = nullptr;
    ImFont* header = nullptr;
    ImFont* number = nullptr;
};

static MeterFonts choose_fonts()
{
    MeterFonts f;
    // The Chinese slot's font when the Chinese interface is wanted (by `lang`, the Windows language or
    // a Chinese name seen); the render callback already decided that.
    ImFont* chinese = chinese_font_to_push();
    // The Chinese font replaces the main and header fonts together, whatever the settings name,
    // since another font may lack the glyphs.
    if (chinese) {
        f.main = chinese;
        f.header = chinese;
    } else {
        f.main = meter_font_for(g_settings.font);
        f.header = std::strcmp(g_settings.fhead, "same") == 0 ? f.main : meter_font_for(g_settings.fhead);
    }
    // "same" follows the main font chosen above, so the numbers turn to the Chinese font with it;
    // a number font named in the settings stays.
    f.number = std::strcmp(g_settings.fnum, "same") == 0 ? f.main : meter_font_for(g_settings.fnum);
    return f;
}

// [SECTION] Style ------------------------------------------------------------------------------------

struct PushedStyle {
    // Counts what was really pushed. The number depends on design and opacity, and ImGui's stacks
    // must be balanced exactly, so styles of this window go through these methods and not straight
    // to ImGui.
    int colours = 0;
    int vars = 0;
    void colour(ImGuiCol idx, ImU32 c)
    {
        ImGui::PushStyleColor(idx, c);
        ++colours;
    }
    void colour(ImGuiCol idx, const ImVec4& c)
    {
        ImGui::PushStyleColor(idx, c);
        ++colours;
    }
    void var(ImGuiStyleVar idx, float v)
    {
        ImGui::PushStyleVar(idx, v);
        ++vars;
    }
    void var(ImGuiStyleVar idx, ImVec2 v)
    {
        ImGui::PushStyleVar(idx, v);
        ++vars;
    }
    void pop()
    {
        ImGui::PopStyleColor(colours);
        ImGui::PopStyleVar(vars);
        // With the counts back at zero, a second pop() takes nothing off the stacks.
        colours = vars = 0;
    }
};

static ImVec4 with_alpha(ImGuiCol idx, float alpha)
{
    // Reads the style as it is now, including colours already pushed, so the order of pushes
    // matters to the result.
    ImVec4 c = ImGui::GetStyleColorVec4(idx);
    c.w = alpha;
    return c;
}

static ImVec4 with_alpha_scaled(ImGuiCol idx, float factor)
{
    ImVec4 c = ImGui::GetStyleColorVec4(idx);
    c.w *= factor;
    return c;
}

static void push_window_style(const MeterPalette& pal, PushedStyle& st)
{
    const bool bright_fairy = g_settings.fy_br > 65;
    // The compact view is tested first because its small padding applies under every design.
    if (compact_view())
        st.var(ImGuiStyleVar_WindowPadding, ImVec2(8, 5));
    else if (pal.fairy)
        st.var(ImGuiStyleVar_WindowPadding, ImVec2(9, 8));
    else if (pal.table_design)
        st.var(ImGuiStyleVar_WindowPadding, ImVec2(3, 3));
    else
        st.var(ImGuiStyleVar_WindowPadding, ImVec2(10, 8));
    st.var(ImGuiStyleVar_WindowRounding, pal.picture_design ? 12.0f : pal.table_design ? 0.0f : 8.0f);

    st.colour(ImGuiCol_Text, pal.cell_text);
    st.colour(ImGuiCol_FrameBg, pal.button);
    st.colour(ImGuiCol_Button, pal.button);
    st.colour(ImGuiCol_ButtonHovered, pal.active_button);
    st.colour(ImGuiCol_ButtonActive, pal.active_button);
    st.colour(ImGuiCol_Header, pal.active_button);
    st.colour(ImGuiCol_HeaderHovered, pal.active_button);
    // Popups and tooltips are opaque: the meter's own numbers must not show through a menu or a
    // row's tooltip drawn over them.
    if (pal.fairy) {
        // The top byte of these colours is alpha: 0xff is opaque, 0xaa about two thirds.
        st.colour(ImGuiCol_PopupBg, bright_fairy ? 0xfffaf0fcu : 0xff482234u);
        st.colour(ImGuiCol_TableHeaderBg, bright_fairy ? 0xaaeed6ffu : 0x96aa6e96u);
    } else if (pal.picture_design) {
        st.colour(ImGuiCol_PopupBg, 0xff381224u);
        st.colour(ImGuiCol_TableHeaderBg, 0xff40142au);
    } else {
        st.colour(ImGuiCol_PopupBg, 0xff281812u);
        st.colour(ImGuiCol_TableHeaderBg, 0xff2c1a12u);
    }
    st.colour(ImGuiCol_TableRowBgAlt, 0x08ffffffu);
    st.colour(ImGuiCol_Border, pal.accent_line);
    if (pal.fairy) {
        st.colour(ImGuiCol_TableBorderStrong, 0x96ffffffu);
        st.colour(ImGuiCol_TableBorderLight, 0x5affffffu);
        st.colour(ImGuiCol_ScrollbarBg, 0x28ffffffu);
        st.colour(ImGuiCol_ScrollbarGrab, 0xbed6a0ffu);
        st.colour(ImGuiCol_ScrollbarGrabHovered, 0xe6e4beffu);
        st.colour(ImGuiCol_ScrollbarGrabActive, 0xffeed2ffu);
    }
    const float opacity = g_settings.opacity;
    // Must follow the fairy block: the scaling reads the scrollbar colour pushed there. Its alpha
    // of 0x28 (40) becomes 20 at an opacity of 0.5.
    st.colour(ImGuiCol_ChildBg, with_alpha_scaled(ImGuiCol_ChildBg, opacity));
    st.colour(ImGuiCol_ScrollbarBg, with_alpha_scaled(ImGuiCol_ScrollbarBg, opacity));
    // At practically zero opacity the frame has to vanish too. The new border colour lies on top
    // of the accent line pushed above, and pop() removes both.
    if (opacity < 0.005f) {
        st.colour(ImGuiCol_Border, with_alpha(ImGuiCol_Border, 0.0f));
        st.colour(ImGuiCol_BorderShadow, with_alpha(ImGuiCol_BorderShadow, 0.0f));
        st.var(ImGuiStyleVar_WindowBorderSize, 0.0f);
        // The resize grips stay visible while the header is shown, so the window can still be
        // grabbed by them.
        if (!g_header_shown[window_index()]) {
            st.colour(ImGuiCol_ResizeGrip, with_alpha(ImGuiCol_ResizeGrip, 0.0f));
            st.colour(ImGuiCol_ResizeGripHovered, with_alpha(ImGuiCol_ResizeGripHovered, 0.0f));
        }
    }
}

static ImGuiWindowFlags meter_window_flags()
{
    // The background is off because draw_body_background paints it, and ImGui saves nothing
    // because position and size live in the settings.
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings;
    if (g_settings.locked)
        flags |= ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove;
    // Clicks pass through only when the window is also locked; clickthru alone changes nothing
    // here.
    if (g_settings.locked && g_settings.clickthru)
        flags |= ImGuiWindowFlags_NoInputs;
    return flags;
}

// [SECTION] Frame pieces -----------------------------------------------------------------------------

void fade_window_vertices(ImGuiWindow* window, float factor)
{
    // Near full strength the colours would hardly change, so the walk over all vertices is
    // skipped.
    if (!window || factor >= 0.999f)
        return;
    ImDrawList* dl = window->DrawList;
    for (int i = 0; i < dl->VtxBuffer.Size; ++i) {
        ImU32& col = dl->VtxBuffer[i].col;
        const ImU32 a = (col >> IM_COL32_A_SHIFT) & 0xffu;
        // Multiplies the alpha already there: 200 at a factor of 0.5 becomes 100. A second call in
        // the same frame would fade twice.
        const ImU32 faded = static_cast<ImU32>(static_cast<float>(a) * factor);
        col = (col & ~IM_COL32_A_MASK) | (faded << IM_COL32_A_SHIFT);
    }
    // Child windows have draw lists of their own and would stay at full strength without the
    // recursion.
    for (int i = 0; i < window->DC.ChildWindows.Size; ++i)
        fade_window_vertices(window->DC.ChildWindows[i], factor);
}

ImVec2 meter_window_min_size() { return compact_view() ? ImVec2(120, 48) : ImVec2(260, 180); }

static void place_window()
{
    // Normally the stored place counts only on first use, so ImGui can move the window with the
    // mouse. A pending reset forces it for one frame.
    ImGui::SetNextWindowPos(ImVec2(g_settings.x, g_settings.y),
                            g_pos_reset_pending ? ImGuiCond_Always : ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(g_settings.w, g_settings.h),
                             g_size_reset_pending ? ImGuiCond_Always : ImGuiCond_FirstUseEver);
    // Cleared right after use, because a lasting Always would pin the window and undo each drag.
    g_pos_reset_pending = 0;
    g_size_reset_pending = 0;
    ImGui::SetNextWindowSizeConstraints(meter_window_min_size(), ImVec2(4000, 4000));
}

static void apply_font_scale()
{
    float scale = 1.0f;
    const float own = ImGui::GetFont() ? ImGui::GetFont()->FontSize : 0.0f;
    // The size setting is turned into a factor of the font's native size: 18 wanted from a font of
    // 24 gives 0.75. An fsize of 0 leaves the font unscaled, and the last test avoids a division
    // by zero.
    if (g_settings.fsize != 0 && !font_key_is_embedded(g_settings.font) && own > 0.0f)
        scale = static_cast<float>(g_settings.fsize) / own;
    ImGui::SetWindowFontScale(scale);
}

// Moves and resizes by the mouse go back into the settings at once; the docking reads the report.
static void report_drag()
{
    // A locked window cannot be dragged, so its stored place must not change from here.
    if (g_settings.locked)
        return;
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const bool moved = pos.x != g_settings.x || pos.y != g_settings.y;
    const bool resized = size.x != g_settings.w || size.y != g_settings.h;
    if (!moved && !resized)
        return;
    // Only a change with the left button down counts as a drag. Others, such as a size pushed up
    // to the minimum, are stored but not reported to the docking.
    if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        g_dragged_window = g_active_window;
        // A resize by a left corner changes the position as well, so the size is tested first and
        // such a drag is not taken for a move.
        if (resized)
            g_drag_resized = 1;
        else
            g_drag_moved = 1;
    }
    g_settings.x = pos.x;
    g_settings.y = pos.y;
    g_settings.w = size.x;
    g_settings.h = size.y;
    mark_settings_dirty();
}

static void draw_body_background(const MeterPalette& pal)
{
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    // The fairy design leaves a strip at the top unpainted here, as high as the font plus 9: at
    // font size 16 the body starts 25 pixels down.
    const float s = pal.fairy && !compact_view() ? std::floor(ImGui::GetFontSize() + 9.0f) : 0.0f;
    const ImVec2 max(pos.x + size.x, pos.y + size.y);
    // The window's own clip rectangle stops half a padding short of the side edges: the body must
    // reach them.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PushClipRect(pos, max, false);
    // ImGui takes the corners clockwise from the upper left, so this order gives a gradient from
    // left to right.
    dl->AddRectFilledMultiColor(ImVec2(pos.x, pos.y + s), max, pal.background_left, pal.background_right,
                                pal.background_right, pal.background_left);
    dl->PopClipRect();
}

static void draw_border(const MeterPalette& pal)
{
    // Only frame values 1 and 2 draw a line; the fairy design and an almost transparent window get
    // none.
    if (pal.fairy || g_settings.opacity < 0.005f || (g_settings.frame != 1 && g_settings.frame != 2))
        return;
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const ImVec2 max(pos.x + size.x, pos.y + size.y);
    // Taken from the pushed style, so the line follows the same corners as the window.
    const float rounding = ImGui::GetStyle().WindowRounding;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PushClipRect(pos, max, false);
    // The thick line is set in by one pixel, because half its width would otherwise fall outside
    // the clip rectangle.
    if (g_settings.frame == 2) {
        const ImU32 c = pal.picture_design ? 0xebd796ffu : pal.table_design ? 0xdc40ccffu : 0xe66ab2d8u;
        dl->AddRect(ImVec2(pos.x + 1, pos.y + 1), ImVec2(max.x - 1, max.y - 1), c, rounding, k_round_all_corners, 2.5f);
    } else {
        const ImU32 c = pal.picture_design ? 0x6edca0ffu : pal.table_design ? 0xdc4c4646u : 0x466ab2d8u;
        dl->AddRect(pos, max, c, rounding, k_round_all_corners, 1.0f);
    }
    dl->PopClipRect();
}

static void draw_toast(uint64_t now)
{
    if (!toast_visible_in_meter_window(g_active_window, compact_view(), now))
        return;
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const char* begin = g_toast_text.c_str();
    const char* end = begin + g_toast_text.size();
    const ImVec2 ts = ImGui::CalcTextSize(begin, end);
    // Centred, 8 pixels above the bottom edge. In a window 300 wide, a text of 100 gets a box from
    // 92 to 208, which leaves 92 on each side.
    const ImVec2 box(pos.x + (size.x - ts.x) * 0.5f - 8.0f, pos.y + size.y - ts.y - 16.0f);
    const ImVec2 box_max(box.x + ts.x + 16.0f, box.y + ts.y + 8.0f);
    // The foreground list starts each frame with the loader atlas' texture, while its glyphs and the
    // white pixel of its shapes come from the current font's atlas (the Chinese one while it is pushed).
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    fg->PushTextureID(ImGui::GetFont()->ContainerAtlas->TexID);
    fg->AddRectFilled(box, box_max, 0xeb0c0a0au, 3.0f, k_round_all_corners);
    fg->AddRect(box, box_max, 0xc840ccffu, 3.0f, k_round_all_corners, 1.0f);
    fg->AddText(ImVec2(box.x + 8.0f, box.y + 4.0f), 0xfff0f0f0u, begin, end);
    fg->PopTextureID();
}

// [SECTION] Lock overlay -----------------------------------------------------------------------------

static ImU32 scaled_alpha(ImU32 colour, int alpha)
{
    const ImU32 a = (colour >> IM_COL32_A_SHIFT) & 0xffu;
    // `alpha` must lie in 0 to 255, as a negative value would wrap in the cast. A colour alpha of
    // 200 with 70 gives 54; 255 leaves the colour as it is.
    const ImU32 scaled = a * static_cast<ImU32>(alpha) / 255u;
    return (colour & ~IM_COL32_A_MASK) | (scaled << IM_COL32_A_SHIFT);
}

static void draw_padlock(ImDrawList* dl, ImVec2 p, float s, ImU32 colour)
{
    // All measures are shares of the square's edge `s`, so the icon scales with the button. At 20
    // the body is 10.4 wide and 7 high.
    const float cx = p.x + 0.5f * s;
    dl->AddRectFilled(ImVec2(cx - 0.26f * s, p.y + 0.47f * s), ImVec2(cx + 0.26f * s, p.y + 0.82f * s), colour, 2.0f,
                      k_round_all_corners);
    // The screen's y axis points down, so the angles from pi to two pi draw the upper half of the
    // circle, standing on the body's top edge.
    dl->PathArcTo(ImVec2(cx, p.y + 0.47f * s), 0.1872f * s, IM_PI, 2.0f * IM_PI, 10);
    dl->PathStroke(colour, false, 0.09f * s);
}

// A locked click-through window ignores the mouse; this small window stays clickable so the user
// can always unlock it again.
static void draw_lock_overlay(const MeterPalette& pal)
{
    const int32_t wi = window_index();
    const bool compact = compact_view();
    ImVec2 place;
    float size = 0.0f;
    // The table design's header has its own lock button, and the overlay covers it exactly once
    // its rectangle is known.
    if (pal.table_design && !compact && g_lock_button_rects[wi][2] > 4.0f) {
        place = ImVec2(g_lock_button_rects[wi][0], g_lock_button_rects[wi][1]);
        size = g_lock_button_rects[wi][2];
    } else {
        // Otherwise it sits in the upper right corner: a window at x 100, 300 wide, with a button
        // of 20 puts it at x 370.
        size = ImGui::GetFrameHeight();
        place = ImVec2(g_settings.x + g_settings.w - size - 10.0f, g_settings.y + 6.0f);
    }
    ImGui::SetNextWindowPos(place, ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // Without the smaller minimum, the style's own could make this window larger than the button,
    // and it would catch clicks meant for the game.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(4, 4));
    push_opaque_popup_background(); // its tooltip lies over the meter's numbers
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin(lock_overlay_name(wi), nullptr, flags)) {
        // Repeated each frame, because the meter window may have come to the front since and would
        // cover the button.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const bool clicked = ImGui::InvisibleButton("##unlock", ImVec2(size, size));
        const bool hovered = ImGui::IsItemHovered();
        // Tested by coordinates, since the meter window takes no input in this state and ImGui
        // never reports it as hovered.
        const bool over = inside(g_settings, ImGui::GetIO().MousePos);
        // Three strengths: button hovered, mouse over the meter, mouse elsewhere. In the compact
        // view the last one is fully invisible, so the padlock does not cover the few values.
        const int back = hovered ? 0xaa : over ? 0x6e : (compact ? 0 : 0x28);
        const int lock = hovered ? 255 : over ? 200 : (compact ? 0 : 70);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(p, ImVec2(p.x + size, p.y + size), IM_COL32(0, 0, 0, back), 5.0f, k_round_all_corners);
        draw_padlock(dl, p, size, scaled_alpha(pal.accent, lock));
        if (hovered) {
            begin_tooltip();
            draw_translated_text("Fixierung lösen");
            end_tooltip();
        }
        if (clicked) {
            // The meter was already drawn with its locked flags, so the unlock takes effect from
            // the next frame.
            g_settings.locked = 0;
            mark_settings_dirty();
        }
    }
    // ImGui wants End() for each Begin(), even when Begin() returned false.
    ImGui::End();
    ImGui::PopStyleColor();
    // Matches the three style variables pushed above; the single colour before it belongs to
    // push_opaque_popup_background.
    ImGui::PopStyleVar(3);
}

// [SECTION] The window -------------------------------------------------------------------------------

static void draw_window_body(const MeterPalette& pal, const MeterFonts& fonts, uint64_t now)
{
    // Content wider than the window can leave it scrolled sideways, and with no scrollbar the user
    // could not get back.
    if (ImGui::GetScrollX() != 0.0f)
        ImGui::SetScrollX(0.0f);
    // Comes before the drawing because later text and the fairy strip's height are measured with
    // the scaled font.
    apply_font_scale();
    g_number_font = fonts.number;
    report_drag();
    draw_body_background(pal);
    // Only the picture path below gives the rows a narrower panel; any other design gets them all.
    g_image_panel_width = 0;
    // What is drawn later lies on top: first the background, then backdrop or pictures, then
    // header and content, then flyers, border and badge. Moving a call changes what covers what.
    if (pal.fairy)
        draw_fairy_backdrop(pal);
    else if (pal.picture_design && g_live_view.filled)
        draw_level_pictures(pal, now);
    // The header strip or the classic header and toolbar come before the content; the compact view
    // replaces both.
    if (!compact_view()) {
        // Both headers are told when the window ignores the mouse, because their buttons cannot be
        // used then.
        const bool lct = g_settings.locked && g_settings.clickthru;
        if (pal.table_design)
            draw_table_design_header(pal, fonts.header, lct);
        else
            draw_classic_header(pal, fonts.header, lct);
    } else {
        draw_compact_panel(pal);
    }
    if (pal.fairy)
        draw_fairy_flyers(pal);
    draw_border(pal);
    draw_toast(now);
    if (pal.picture_design && g_live_view.filled)
        draw_level_badge(pal, now);
}

void draw_meter_window()
{
    // Stands before the visibility test, because the side overlays and the fight flag need current
    // data even when this window is hidden.
    refresh_live_data();
    if (!g_settings.visible)
        return;

    const int32_t wi = window_index();
    const uint64_t now = platform::tick_ms64();
    const float target = meter_target_alpha(now, ImGui::GetIO().MousePos);
    const float alpha = step_fade_alpha(g_window_alpha[wi], target, ImGui::GetIO().DeltaTime);
    // Stored before the early return, so that a faded-out window can climb again from its last
    // value.
    g_window_alpha[wi] = alpha;
    if (alpha <= 0.01f)
        return;

    // The test rows go in after the refresh, which could otherwise replace them in the same frame.
    if (g_test_mode)
        apply_test_rows(ImGui::GetTime());
    MeterPalette pal;
    build_theme_palette(pal);
    g_fairy_look = pal.fairy;
    // The level is settled before any drawing, so the pictures and the badge show the same state.
    if (pal.picture_design && g_live_view.filled)
        update_level_state(pal, now);

    const MeterFonts fonts = choose_fonts();
    if (fonts.main)
        ImGui::PushFont(fonts.main);
    // Position, size and limits apply to the next Begin(), so nothing may open another window in
    // between.
    place_window();
    PushedStyle style;
    push_window_style(pal, style);

    if (ImGui::Begin(meter_window_name(wi), nullptr, meter_window_flags()))
        draw_window_body(pal, fonts, now);
    // Taken before End(), after which the current window is a different one.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::End();
    // Fading the finished vertices covers everything the body drew, children included, without
    // each drawing call having to know the alpha. The toast lies in the foreground list and keeps
    // its strength.
    fade_window_vertices(window, alpha);
    style.pop();
    // The same test as at the push keeps the font stack balanced.
    if (fonts.main)
        ImGui::PopFont();
    g_number_font = nullptr;

    // Drawn after the fade, so the unlock button keeps its own strength above a dimmed meter. A
    // completely faded window has returned earlier and shows no button.
    if (!g_test_mode && g_settings.locked && g_settings.clickthru)
        draw_lock_overlay(pal);
}
