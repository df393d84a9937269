// [SECTION] Tables
// [SECTION] Font picker state
// [SECTION] Simple widgets
// [SECTION] Language choice
// [SECTION] Font picker
// [SECTION] Header hide delay and window colour
// [SECTION] Window label
// [SECTION] Boon picker
#include "uikit/setting_widgets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/frame_state.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "services/fonts.h"
#include "uikit/drawing_kit.h"
#include "uikit/image_table.h"
#include "uikit/line_breaking.h"
#include "uikit/menus.h"
#include "uikit/palette.h"

// Draws the shared setting controls with ImGui and writes what the user picks straight into the
// settings. Most widgets follow one path: read the field, draw the control, report its rectangle
// through note_option_item, then store the new value and call mark_settings_dirty. The report
// reads ImGui's last item, so it has to run before anything else is drawn, and draw_hover_help
// depends on the same order. Texts are passed around in German and translated at drawing time, so
// the German text also serves as the reported name. Only the font picker carries state from frame
// to frame, in the globals that time its loading on hover.
OptionItemReceiver g_option_item_receiver = nullptr;

// [SECTION] Tables

const BoonPickerRow k_boon_picker_rows[k_boon_picker_count] = {
    {"Might", 740},       {"Fury", 725},       {"Quickness", 1187},  {"Alacrity", 30328},
    {"Protection", 717},  {"Regeneration", 718}, {"Vigor", 726},     {"Aegis", 743},
    {"Stability", 1122},  {"Swiftness", 719},  {"Resistance", 26980}, {"Resolution", 873},
};

// Scans the choices for an exact match. A null key is never compared and ends at the fallback like
// an unknown one.
const char* view_display_name(const char* key)
{
    for (const ViewChoice& v : k_view_choices)
        if (key && std::strcmp(key, v.key) == 0)
            return v.label;
    // The fallback is whatever stands first in the table, so reordering k_view_choices changes it.
    return k_view_choices[0].label;
}

// [SECTION] Font picker state

uint8_t g_font_registry_primed = 0;
// Holds the address of the hovered entry's `key` field, not the key text. It is only compared,
// never read through, and the wait starts over if the entries move in memory.
const void* g_font_hover_key = nullptr;
double g_font_hover_since = 0;
// Starts ten seconds before ImGui's clock does, so the one-second gap between loads never holds
// back the first one.
double g_last_font_load = -10.0;

// Resets the hover and load timing only; g_font_registry_primed keeps its value, so the one-time
// pass over the registry is not repeated.
void reset_font_picker_state()
{
    g_font_hover_key = nullptr;
    g_font_hover_since = 0;
    g_last_font_load = -10.0;
}

// [SECTION] Simple widgets

static void text_in(ImU32 colour, const std::string& text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::PopStyleColor();
}

void draw_section_heading(const char* german)
{
    ImGui::Dummy(ImVec2(1, 2));
    const std::string text = translate(german);
    ImGui::PushStyleColor(ImGuiCol_Text, k_heading_gold);
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(1, 1));
}

// Tests the item drawn last, so call it directly after the control it explains. note_option_item
// may come between, as it draws nothing.
void draw_hover_help(const char* german)
{
    if (!ImGui::IsItemHovered())
        return;
    begin_tooltip_at_text_size();
    draw_wrapped_text(translate(german), ImGui::GetFontSize() * 24.0f);
    end_tooltip();
}

// ImGui's checkbox keeps its label on one line, cut at the column's edge where the window is held on
// a small display: a wider label is broken into lines here (as draw_wrapped_text breaks them) and
// handed to ImGui's checkbox whole, since its label takes line ends. So the box and every line of the
// label stay one item, toggled on a click that is pressed and released on it, lit as one when hovered
// or held, and reached by keyboard as ImGui's own. The "###" keeps the item's id that of `label`
// however its lines fall, so a window resized under a held button does not drop it.
static bool checkbox_wrapping_its_label(const std::string& label, bool* on)
{
    // Without "##" the search gives npos, and substr then keeps the whole label.
    const std::string_view shown = std::string_view(label).substr(0, label.find("##"));
    // The room ImGui's checkbox takes before its label: a square one frame high, then the inner
    // spacing.
    const float box = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x;
    std::string text(shown);
    const float width = box + ImGui::CalcTextSize(label.c_str(), nullptr, true).x;
    // Placed on the line of the checkbox before it: without room there it starts a line of its own
    // rather than wrapping its label into the sliver left at the edge.
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The cursor test is true only if something already stands on this line. Without it a wide
    // label at the start of a line would leave an empty line above itself.
    if (width > ImGui::GetContentRegionAvail().x &&
        window->DC.CursorPos.x > window->Pos.x + window->DC.Indent.x + window->DC.ColumnsOffset.x + 1.0f)
        ImGui::NewLine();
    // Measured again, because the line break above may have given the label enough room to stay
    // whole.
    if (width > ImGui::GetContentRegionAvail().x) {
        ImFont* font = ImGui::GetFont();
        const float size = ImGui::GetFontSize();
        // Wrapping is worked out from where the label starts, not from the box, or each line would
        // run over the edge by the width of the box.
        const ImVec2 at(ImGui::GetCursorScreenPos().x + box, ImGui::GetCursorScreenPos().y);
        text = wrap_text_lines(shown, ImGui::CalcWrapWidthForPos(at, 0.0f), [font, size](std::string_view s) {
            return font->CalcTextSizeA(size, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
        });
    }
    return ImGui::Checkbox((text + "###" + label).c_str(), on);
}

// Works on a bool copy and writes back only on a click, so a stored value such as 2 shows as
// ticked and stays 2 until the user toggles it.
bool draw_setting_checkbox(const char* german, uint8_t* flag)
{
    bool on = *flag != 0;
    const bool toggled = checkbox_wrapping_its_label(translate(german), &on);
    note_option_item(german);
    if (toggled) {
        *flag = on ? 1 : 0;
        mark_settings_dirty();
    }
    return toggled;
}

bool draw_setting_checkbox(const char* german, int32_t* flag)
{
    // Compared with zero rather than cast: 256 cast to a byte would be 0 and show an unticked box
    // for a set flag.
    uint8_t v = *flag != 0;
    const bool toggled = draw_setting_checkbox(german, &v);
    if (toggled)
        *flag = v;
    return toggled;
}

// Turns a stored index into one that can be read from the list: with 5 items, 7 becomes 4 and -1
// becomes 0. The empty list is handled first because std::clamp must not get an upper bound below
// its lower one.
static int32_t clamped_index(int32_t index, size_t count)
{
    if (count == 0)
        return 0;
    return std::clamp(index, 0, static_cast<int32_t>(count) - 1);
}

// Only the preview uses the clamped index; *index stays as stored until a row is picked. With 5
// items and a stored 7 the preview shows the last item and no row is marked. Picking the marked
// row again also returns true. An empty list shows a blank preview and no rows.
bool draw_index_combo(const char* label, int32_t* index, const std::vector<std::string>* items, float width)
{
    ImGui::SetNextItemWidth(width > 0 ? width : ImGui::GetFontSize() * 10.0f);
    const int32_t shown = clamped_index(*index, items->size());
    const char* preview = items->empty() ? "" : (*items)[shown].c_str();
    bool chosen = false;
    if (begin_combo_cut(label, preview)) {
        for (size_t i = 0; i < items->size(); ++i) {
            // The row number goes into the id, so two items with the same text remain separate
            // rows.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable((*items)[i].c_str(), static_cast<int32_t>(i) == *index)) {
                *index = static_cast<int32_t>(i);
                chosen = true;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    note_option_item(label);
    if (chosen)
        mark_settings_dirty();
    return chosen;
}

// Draws the choices as small buttons that touch each other, the current value in the active
// colours. A null or empty list draws nothing and returns false. The return value means "clicked",
// not "changed": a click on the active button also returns true and marks the settings dirty.
bool draw_int_choice_buttons(const char* id, int32_t* setting, const std::vector<IntChoice>* choices,
                             const MeterPalette& palette)
{
    if (!choices || choices->empty())
        return false;
    bool clicked = false;
    ImGui::PushID(id);
    for (size_t i = 0; i < choices->size(); ++i) {
        const IntChoice& c = (*choices)[i];
        // Taken before the button runs, since its colours must be pushed first. A newly clicked
        // button therefore lights up in the next frame.
        const bool selected = c.value == *setting;
        if (i > 0)
            ImGui::SameLine(0.0f, 0.0f);
        ImGui::PushID(static_cast<int>(i));
        ImGui::PushStyleColor(ImGuiCol_Button, selected ? palette.active_button : palette.button);
        ImGui::PushStyleColor(ImGuiCol_Text, selected ? palette.text : palette.dim_text);
        if (ImGui::SmallButton(c.label.c_str())) {
            *setting = c.value;
            clicked = true;
        }
        ImGui::PopStyleColor(2);
        ImGui::PopID();
        // The joined name, such as the id followed by "/Deutsch", is built only when someone
        // listens, which saves a string per button and frame.
        if (g_option_item_receiver) {
            const std::string name = std::string(id) + "/" + c.label;
            note_option_item(name.c_str());
        }
    }
    ImGui::PopID();
    if (clicked)
        mark_settings_dirty();
    return clicked;
}

static constexpr const char* k_boon_colour_help =
    "Farben der Boon-Tabelle für dieses Fenster. Standard = wie bisher (Boons mit Ampel farbig, sonst goldener "
    "Ton). Ampel gilt nur für Boons mit Häkchen in der Spalte „Ampel“, die übrigen bleiben Standard. Als Balken: "
    "die Hintergrundfarbe füllt die Zelle nur so weit wie die Uptime (Might: Stacks von 25).";

// Places the combo at a fixed offset from the left, so rows given the same label_width line up;
// the label must be narrower than that. The help shown over the label is always the boon colour
// text, so this row suits only those settings. Two names are reported, `german` for the label and
// `id` for the combo.
void draw_labelled_combo(float label_width, float font_size, const char* id, const char* german, int32_t* index,
                         const std::vector<std::string>* items)
{
    ImGui::AlignTextToFramePadding();
    draw_translated_text(german);
    note_option_item(german);
    draw_hover_help(k_boon_colour_help);
    ImGui::SameLine(label_width);
    draw_index_combo(id, index, items, font_size * 11.0f);
}

// [SECTION] Language choice

// The row's labels. "简体中文" needs the label font (slot 2, built at the size of the text around the
// row) when the interface does not draw with a Chinese font already; the other labels keep the font
// of the text around them. The label font, when there is one, is returned.
static ImFont* language_labels(std::vector<IntChoice>& choices)
{
    // Callers pass an empty list. The Chinese entry must stay the last one, because measuring and
    // drawing both find the button that needs the label font by its position at the end.
    const bool chinese_in_use = chinese_font_active();
    ImFont* label_font = chinese_in_use ? nullptr : chinese_label_font(ImGui::GetFont()->FontSize);
    choices.push_back({0, translate("Automatisch")});
    choices.push_back({1, "Deutsch"});
    choices.push_back({2, "English"});
    // With neither font at hand the characters could not be drawn, so the plain Latin name stands
    // in.
    choices.push_back({3, label_font || chinese_in_use ? "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87" : "Chinese"});
    return label_font;
}

// Adds up text width and side padding per button without gaps, because the buttons touch. The last
// label is measured in the font it is drawn in. The result is the width of the unbroken row.
float measure_language_choice_width()
{
    std::vector<IntChoice> choices;
    ImFont* label_font = language_labels(choices);
    float w = 0.0f;
    for (size_t i = 0; i < choices.size(); ++i) {
        const bool own_font = label_font && i + 1 == choices.size();
        if (own_font)
            ImGui::PushFont(label_font);
        w += ImGui::CalcTextSize(choices[i].label.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
        if (own_font)
            ImGui::PopFont();
    }
    return w;
}

void draw_language_choice(const char* id, const MeterPalette& palette)
{
    std::vector<IntChoice> choices;
    ImFont* label_font = language_labels(choices);
    // Kept because the buttons also report a click on the language already set; comparing values
    // skips the refresh below in that case.
    const int32_t before = g_settings.lang;
    // The buttons join up in one row; in a window narrower than the row, a button that would run
    // past the right edge starts the next line.
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    for (size_t i = 0; i < choices.size(); ++i) {
        const bool own_font = label_font && i + 1 == choices.size();
        if (own_font)
            ImGui::PushFont(label_font);
        // Both sides are screen coordinates. The item rectangle is still that of the previous
        // button, and the width is measured after the label font is pushed so it fits the button
        // about to be drawn.
        if (i > 0 && ImGui::GetItemRectMax().x + measure_button_width(choices[i].label.c_str()) <= right)
            ImGui::SameLine(0.0f, 0.0f);
        // One button per call lets the font and the line change between buttons. Each call then
        // uses the same id and index 0, so the label text alone keeps the ImGui ids apart and must
        // differ.
        const std::vector<IntChoice> one(1, choices[i]);
        draw_int_choice_buttons(id, &g_settings.lang, &one, palette);
        if (own_font)
            ImGui::PopFont();
    }
    if (g_settings.lang == before)
        return;
    // Asked only now, after the buttons have written the new language.
    const uint8_t non_german = is_non_german_ui() ? 1 : 0;
    g_live_view.ui_non_german = non_german;
    g_live_view.label_overrides.clear();
    g_live_view.design_labels.clear();
    // Slot 0 needs no visit: window 0 is either the one swapped in, covered by g_live_view above,
    // or parked in the active window's slot, which this loop reaches.
    for (int slot = 1; slot < k_max_windows; ++slot) {
        g_window_slots[slot].live_view.ui_non_german = non_german;
        g_window_slots[slot].live_view.label_overrides.clear();
        g_window_slots[slot].live_view.design_labels.clear();
    }
    g_requery_all = 1;
    mark_settings_dirty();
}

// [SECTION] Font picker

static const char* font_group_heading(std::string_view group)
{
    if (group == "nexus") return "Spiel & Nexus";
    if (group == "klar") return "Klar & modern";
    if (group == "schmal") return k_text_narrow_font_group;
    if (group == "gaming") return "Gaming & Sci-Fi";
    if (group == "fantasy") return "Fantasy & klassisch";
    if (group == "fun") return "Verspielt & Handschrift";
    // Any group key not listed above lands here too, so a new group needs its own line.
    return "Pixel & Mono";
}

// The font an entry is drawn in, when it is there already.
static ImFont* available_font(const FontChoice& c)
{
    const std::string_view key = c.key;
    // These three are looked up by name, not in the registry.
    if (key == "meno" || key == "menobig" || key == "fira")
        return find_font_by_name(c.key);
    // An entry not registered yet gives null, as does a key found nowhere. The picker takes null
    // as the sign to use the surrounding font and to start the hover wait.
    for (const FontRegistryEntry& e : g_font_registry)
        if (key == e.key)
            return e.registered ? e.font : nullptr;
    return nullptr;
}

static void store_font_key(char* buffer, const char* key)
{
    // The 12 is the size of the font settings. A plain pointer does not carry it, so it has to
    // change together with those fields.
    copy_line_bounded(buffer, 12, key);
    mark_settings_dirty();
}

// Draws the closed combo every frame and the font list only while it is open. Each entry is
// written in its own font if that is available. Others are asked for after a short hover, so
// opening the list does not load them all at once.
void draw_font_picker(const char* label, char* buffer, bool offer_same_as_text)
{
    // Needed even while the combo is closed, since the preview takes its label from these lists.
    build_font_lists();
    // "same" has its special meaning only where the caller offers it; elsewhere it counts as an
    // ordinary key, and a key without an entry shows the standard label.
    const bool same = offer_same_as_text && std::strcmp(buffer, "same") == 0;
    const char* preview_german = "Standard (Nexus)";
    std::string preview;
    if (same) {
        preview = translate("wie Text");
    } else {
        for (const FontChoice& c : g_font_choices)
            if (std::strcmp(c.key, buffer) == 0)
                preview_german = c.label;
        preview = translate(preview_german);
    }
    const float fs = ImGui::GetFontSize();
    ImGui::SetNextItemWidth(13.0f * fs);
    // Applies to the next window begun, which is the combo's popup, and limits its height to 26
    // font sizes.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, 26.0f * fs));
    const bool open = begin_combo_cut(label, preview);
    note_option_item(label);
    if (!open)
        return;
    // On the first opening, asks once for each registry font not registered yet. The results are
    // dropped because available_font reads the registry itself.
    if (!g_font_registry_primed) {
        for (FontRegistryEntry& e : g_font_registry)
            if (!e.registered)
                get_embedded_font(e.key);
        g_font_registry_primed = 1;
    }
    if (offer_same_as_text && ImGui::Selectable(translate("wie Text").c_str(), same))
        store_font_key(buffer, "same");
    const double now = ImGui::GetTime();
    bool hover_seen = false;
    const char* previous_group = nullptr;
    for (const FontChoice& c : g_font_choices) {
        // A heading is drawn whenever the group differs from the entry before, so entries of one
        // group must be neighbours or their heading appears twice.
        if (!previous_group || std::strcmp(previous_group, c.group) != 0) {
            ImGui::Spacing();
            ImGui::PushStyleColor(ImGuiCol_Text, k_heading_gold);
            draw_translated_text(font_group_heading(c.group));
            ImGui::PopStyleColor();
        }
        previous_group = c.group;
        ImFont* font = available_font(c);
        ImGui::PushID(c.key);
        if (font)
            ImGui::PushFont(font);
        const bool chosen = ImGui::Selectable(c.label, !same && std::strcmp(c.key, buffer) == 0);
        if (font)
            ImGui::PopFont();
        // A load needs 0.4 s on the same entry and 1 s since the last load. Hovering from 10.0
        // loads at 10.4; moving to the next entry at 10.5 completes its wait at 10.9, but its load
        // comes at 11.4.
        if (!font && ImGui::IsItemHovered()) {
            hover_seen = true;
            if (g_font_hover_key != &c.key) {
                g_font_hover_key = &c.key;
                g_font_hover_since = now;
            } else if (now - g_font_hover_since >= 0.4 && now - g_last_font_load >= 1.0) {
                // The result is not used here; the entry changes its look once available_font
                // returns the font in a later frame. Until then a resting pointer asks again about
                // once a second.
                find_font_by_name(c.key);
                g_last_font_load = now;
            }
        }
        ImGui::PopID();
        if (chosen)
            store_font_key(buffer, c.key);
    }
    // Leaving the entries that wait for a font ends the wait, so coming back starts a new one.
    if (!hover_seen)
        g_font_hover_key = nullptr;
    ImGui::EndCombo();
}

// [SECTION] Header hide delay and window colour

float header_hide_delay_from_slider(float value, float current)
{
    // Rounding and clamping would pass a NaN through into the settings.
    if (!std::isfinite(value))
        return current;
    // Doubling makes half seconds whole numbers: 1.3 becomes 2.6, rounds to 3 and gives 1.5, while
    // 1.2 becomes 2.4, rounds to 2 and gives 1.0.
    return std::clamp(std::round(value * 2.0f) / 2.0f, 0.0f, 5.0f);
}

// Lets the slider move a copy, then stores the snapped value. It does not call
// mark_settings_dirty; the returned true tells the caller that mini_t was written, even if
// snapping led back to the old value.
bool draw_header_hide_delay(const char* label)
{
    float v = g_settings.mini_t;
    const bool moved = ImGui::SliderFloat(label, &v, 0.0f, 5.0f, "%.1f s", ImGuiSliderFlags_AlwaysClamp);
    note_option_item("mini_t");
    if (!moved)
        return false;
    g_settings.mini_t = header_hide_delay_from_slider(v, g_settings.mini_t);
    return true;
}

static int colour_channel(float c)
{
    // Converting a NaN or an infinity to int is undefined in C++, so such a channel counts as 0.
    if (!std::isfinite(c))
        return 0;
    return std::clamp(static_cast<int>(c * 255.0f + 0.5f), 0, 255);
}

std::string window_colour_text(float r, float g, float b)
{
    // Room for "#", six digits and the terminator. The channels stay within 0..255, so each takes
    // exactly two digits: (1.0, 0.5, 0.0) gives "#ff8000".
    char text[10];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour_channel(r), colour_channel(g), colour_channel(b));
    return text;
}

void set_window_colour(float r, float g, float b)
{
    copy_line_bounded(g_settings.bgc, sizeof g_settings.bgc, window_colour_text(r, g, b).c_str());
    mark_settings_dirty();
}

// [SECTION] Window label

std::string format_window_label(int32_t window_index)
{
    // Stays in use for an index outside the window range, so the label still gets a view name.
    const char* tab = "dmg";
    // The active window is tested first because its settings are in g_settings, not in its slot.
    // With window 2 active, index 2 reads g_settings, index 0 reads slot 2 and index 1 reads its
    // own slot.
    if (window_index == g_active_window)
        tab = g_settings.tab;
    else if (window_index == 0)
        tab = g_window_slots[g_active_window].settings.tab; // window 1 is parked there during the swap
    else if (window_index > 0 && window_index < k_max_windows)
        tab = g_window_slots[window_index].settings.tab;
    char number[16];
    // Indices start at 0 but the label counts from 1, so index 0 reads "#1 ".
    std::snprintf(number, sizeof number, "#%d ", window_index + 1);
    return number + translate(view_display_name(tab));
}

// [SECTION] Boon picker

static constexpr const char* k_traffic_light_help =
    "Ein/Aus für alle Fenster. Bei Erhalten: grün ab 90 %, gelb ab 75 %, sonst rot; Might grün ab 20, gelb ab 15 "
    "Stacks. Welche Boons eine Ampel bekommen, legst du pro Fenster in der Spalte „Ampel“ fest.";

// A small button drawn faint while `faint`; true when clicked.
static bool faint_small_button(const char* german, bool faint)
{
    // Multiplies the current alpha, so the button also fades along with surroundings that are
    // already faint. It still takes clicks; callers that want none must test for that themselves.
    if (faint)
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.45f);
    const bool clicked = ImGui::SmallButton(translate(german).c_str());
    note_option_item(german);
    if (faint)
        ImGui::PopStyleVar();
    return clicked;
}

// Fills three cells of the open table for one boon: icon with name, show box, traffic light box.
// `boon` must be a row of k_boon_picker_rows, as it picks both the row and the bit.
static void boon_cells(int boon, float icon)
{
    const BoonPickerRow& row = k_boon_picker_rows[boon];
    // Keeps "##show" and "##amp" apart, since each boon uses the same two labels.
    ImGui::PushID(boon);
    ImGui::TableNextColumn();
    char id[16];
    std::snprintf(id, sizeof id, "%u", row.buff_id);
    // Without a texture ready the cell shows the name alone, and the checkboxes work all the same.
    if (LoaderTexture* tex = get_image_texture(k_boon_image_table, k_boon_image_count, k_boon_image_prefix, id);
        tex && tex->resource) {
        ImGui::Image(tex->resource, ImVec2(icon, icon));
        ImGui::SameLine(0.0f, 4.0f);
    }
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(row.name);
    ImGui::TableNextColumn();
    // Row n owns bit n: Quickness in row 2 has 4, Alacrity in row 3 has 8. A set bit in `bhide`
    // means hidden, so the box shows its opposite.
    const uint32_t bit = 1u << boon;
    bool show = (static_cast<uint32_t>(g_settings.bhide) & bit) == 0;
    if (ImGui::Checkbox("##show", &show)) {
        g_settings.bhide = static_cast<int32_t>(show ? (static_cast<uint32_t>(g_settings.bhide) & ~bit)
                                                     : (static_cast<uint32_t>(g_settings.bhide) | bit));
        mark_settings_dirty();
    }
    if (g_option_item_receiver) {
        const std::string name = std::string("show/") + row.name;
        note_option_item(name.c_str());
    }
    ImGui::TableNextColumn();
    // Here a set bit means ticked, the reverse of `bhide`.
    bool amp = (static_cast<uint32_t>(g_settings.bamps) & bit) != 0;
    // Faint while the traffic light is switched off as a whole, but still editable. The box below
    // changes `bamps`, not `bamp`, so this push and the pop after it see the same condition.
    if (!g_settings.bamp)
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.45f);
    if (ImGui::Checkbox("##amp", &amp)) {
        g_settings.bamps = static_cast<int32_t>(amp ? (static_cast<uint32_t>(g_settings.bamps) | bit)
                                                    : (static_cast<uint32_t>(g_settings.bamps) & ~bit));
        mark_settings_dirty();
    }
    if (!g_settings.bamp)
        ImGui::PopStyleVar();
    ImGui::PopID();
}

// Draws the boon table, the quick selection and reset buttons, then the colour options. Column
// widths are measured from the translated headings each frame, so they follow the language and
// font size.
void draw_boon_picker(const char* table_id, const MeterPalette& palette)
{
    const float fs = ImGui::GetFontSize();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float icon = 1.2f * fs;
    float widest = 0;
    for (const BoonPickerRow& r : k_boon_picker_rows)
        widest = std::max(widest, ImGui::CalcTextSize(r.name).x);
    const float name_w = std::max(widest + icon + 4.0f, icon + 4.0f);
    const std::string show_label = translate("Anzeigen");
    const std::string light_label = translate("Ampel");
    // The minimum of 1.6 font sizes leaves room for the checkbox under a short heading.
    const float show_w = std::max(ImGui::CalcTextSize(show_label.c_str()).x, 1.6f * fs);
    const float light_w = std::max(ImGui::CalcTextSize(light_label.c_str()).x, 1.6f * fs);
    // Two sets side by side need twice three columns, each with padding on both sides (hence 6),
    // plus one icon width as the gap between the sets.
    const bool two = ImGui::GetContentRegionAvail().x >=
                     2.0f * (name_w + show_w + light_w + 6.0f * style.CellPadding.x) + icon;
    const int sets = two ? 2 : 1;
    const int rows = two ? 6 : 12;
    if (ImGui::BeginTable(table_id, 3 * sets, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings)) {
        for (int s = 0; s < sets; ++s) {
            ImGui::TableSetupColumn("##b", ImGuiTableColumnFlags_WidthFixed, name_w);
            ImGui::TableSetupColumn("##s", ImGuiTableColumnFlags_WidthFixed, show_w);
            // The gap between the sets is made by widening the last column of the first one,
            // matching the extra icon width in the test above.
            ImGui::TableSetupColumn("##a", ImGuiTableColumnFlags_WidthFixed,
                                    light_w + (two && s == 0 ? icon : 0.0f));
        }
        ImGui::TableNextRow();
        for (int s = 0; s < sets; ++s) {
            ImGui::TableNextColumn();
            ImGui::TableNextColumn();
            text_in(palette.dim_text, show_label);
            ImGui::TableNextColumn();
            text_in(palette.dim_text, light_label);
            draw_hover_help(k_traffic_light_help);
        }
        for (int r = 0; r < rows; ++r) {
            ImGui::TableNextRow();
            // Boons run down the columns: with two sets the first row holds boon 0 (Might) and
            // boon 6 (Vigor). With one set, `s` stays 0 and `r` runs through all twelve.
            for (int s = 0; s < sets; ++s)
                boon_cells(s * 6 + r, icon);
        }
        ImGui::EndTable();
    }
    if (faint_small_button("Alle", false)) {
        g_settings.bhide = 0;
        mark_settings_dirty();
    }
    ImGui::SameLine();
    if (faint_small_button("Nur Quickness + Alacrity", false)) {
        // All twelve bits make 4095; without 4 for Quickness and 8 for Alacrity that leaves 4083
        // hidden.
        g_settings.bhide = k_bhide_quickness_alacrity_only;
        mark_settings_dirty();
    }
    draw_setting_checkbox("Boon-Ampel", &g_settings.bamp);
    draw_hover_help(k_traffic_light_help);
    draw_setting_checkbox("Nur Gruppenzeilen", &g_settings.bgo);
    draw_hover_help("Eine Zeile pro Untergruppe (Ø bzw. Summe), ohne die einzelnen Spieler. Gilt für dieses Fenster.");
    // The first element stands for the whole array: 0 there means nothing to reset. The button is
    // drawn either way, and the second test makes a click on the faint one do nothing.
    if (faint_small_button("Spaltenbreiten zurücksetzen", g_settings.bcw[0] == 0) && g_settings.bcw[0] != 0) {
        std::memset(g_settings.bcw, 0, sizeof g_settings.bcw);
        mark_settings_dirty();
    }
    draw_hover_help("Spaltenbreiten der Boon-Tabelle: am Rand eines Spaltenkopfs mit der Maus ziehen, wird pro Fenster "
                  "gespeichert. Zurücksetzen = wieder automatisch gleich breit.");
    const std::string order_label = translate("Reihenfolge zurücksetzen");
    // Passes the coming button's width, text plus side padding, in the current language, so a long
    // translation can move to the next line.
    same_line_if_fits(ImGui::CalcTextSize(order_label.c_str()).x + 2.0f * style.FramePadding.x);
    if (faint_small_button("Reihenfolge zurücksetzen", g_settings.bord[0] == 0) && g_settings.bord[0] != 0) {
        std::memset(g_settings.bord, 0, sizeof g_settings.bord);
        mark_settings_dirty();
    }
    draw_hover_help("Reihenfolge der Boons: in der Boon-Tabelle ein Icon im Spaltenkopf mit der Maus nach links oder "
                  "rechts ziehen, wird pro Fenster gespeichert. Zurücksetzen = Standard-Reihenfolge.");
    // The wider of the two labels plus a small gap, so both combos below start at the same offset.
    const float label_w = 0.6f * fs + std::max(ImGui::CalcTextSize(translate("Zahl").c_str()).x,
                                               ImGui::CalcTextSize(translate("Hintergrund").c_str()).x);
    // The position in the list is the value stored in `bbg`, so reordering entries would change
    // the meaning of saved settings. The same holds for `fg_items` and `bfg`.
    const std::vector<std::string> bg_items = {translate("Standard"), translate("Ampel"), translate("Klassenfarbe"),
                                               translate("Untergruppen-Farbe"), translate("Keine")};
    const std::vector<std::string> fg_items = {translate("Standard"), translate("Ampel"), translate("Klassenfarbe"),
                                               translate("Untergruppen-Farbe"), translate("Weiß")};
    draw_labelled_combo(label_w, fs, "##bbg", "Hintergrund", &g_settings.bbg, &bg_items);
    draw_labelled_combo(label_w, fs, "##bfg", "Zahl", &g_settings.bfg, &fg_items);
    // Index 4 is "Keine": without a background there is nothing to fill as a bar. Read after the
    // combo, so a new choice counts in this frame, and kept in a local so that push and pop agree.
    const bool faint = g_settings.bbg == 4;
    if (faint)
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, style.Alpha * 0.45f);
    draw_setting_checkbox("Als Balken nach Uptime", &g_settings.bbar);
    draw_hover_help(k_boon_colour_help);
    if (faint)
        ImGui::PopStyleVar();
}
