// [SECTION] Texts
// [SECTION] Sliders and drags
// [SECTION] Value rows
// [SECTION] Shared lines
#include "options/option_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui.h>

#include "core/settings.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "uikit/drawing_kit.h"
#include "uikit/line_breaking.h"
#include "uikit/palette.h"
#include "views/bar_painter.h"

// [SECTION] Texts

void draw_coloured_text(ImU32 colour, const std::string& text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    // The end pointer spares ImGui the search for a terminator.
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::PopStyleColor();
}

// The same for a float colour. PushStyleColor has an overload for each of the two types, so
// neither is converted here.
void draw_coloured_text(const ImVec4& colour, const std::string& text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::PopStyleColor();
}

void draw_row_label(const char* german, const MeterPalette& palette)
{
    draw_coloured_text(palette.dim_text, translate(german));
}

void draw_help_line(const std::string& text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.588f, 0.588f, 0.604f, 1.0f));
    draw_wrapped_text(text);
    ImGui::PopStyleColor();
}

std::string escape_format(const std::string& text)
{
    // "50 %" becomes "50 %%", which a format prints as "50 %" again. Escape a text once only: a
    // second pass gives "50 %%%%", which prints two signs.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '%')
            out += '%';
    }
    return out;
}

// [SECTION] Sliders and drags

std::string widget_label(const char* german)
{
    // A bare id has no word to translate and must come back unchanged.
    if (german[0] == '#' && german[1] == '#')
        return german;
    // "Breite##w" is split into "Breite", which is translated, and "##w", which is put back behind
    // it. ImGui hashes the whole label, so the id part keeps two rows with the same word apart,
    // but the widget's id still changes with the language.
    const char* id = std::strstr(german, "##");
    if (!id)
        return translate(german);
    return translate(std::string(german, id).c_str()) + id;
}

// The control's width, given up down to four font sizes where its label `shown` would otherwise run
// past the column's edge (a column narrows where the scaled options window is held on the display).
static void set_width(float width, const std::string& shown)
{
    const float fs = ImGui::GetFontSize();
    const float wanted = width > 0 ? width : 10.0f * fs;
    // The last argument hides what follows "##", so an id adds no width and a pure id label counts
    // as no label.
    const float label = ImGui::CalcTextSize(shown.c_str(), nullptr, true).x;
    const float room = ImGui::GetContentRegionAvail().x - (label > 0 ? ImGui::GetStyle().ItemInnerSpacing.x + label : 0);
    // With a font size of 16 and width 0, 160 is wanted. If 200 is available and the label needs
    // 66 plus a spacing of 4, the control gets 130; if only 100 is available, room is 30 and the
    // floor of 64 wins. A wanted width below the floor, say 40, is its own floor and does not
    // grow.
    ImGui::SetNextItemWidth(std::max(std::min(wanted, room), std::min(wanted, 4.0f * fs)));
}

bool slider_int_setting(const char* label, int32_t* value, int32_t lo, int32_t hi, const char* format, float width)
{
    // The slider works on a clamped copy. A stored value outside the range is shown at the nearest
    // end and stays stored until the user moves the slider.
    int v = std::clamp(*value, lo, hi);
    const std::string shown = widget_label(label);
    set_width(width, shown);
    const bool moved = ImGui::SliderInt(shown.c_str(), &v, lo, hi, format, ImGuiSliderFlags_AlwaysClamp);
    // Reported in every frame, hence before the early return, and under the untranslated label.
    note_option_item(label);
    if (!moved)
        return false;
    v = std::clamp(v, lo, hi);
    if (v == *value)
        return false;
    *value = v;
    mark_settings_dirty();
    return true;
}

// Shared tail of the float controls: refuse what is not finite, clamp, store, mark.
static bool store_float(float v, float* value, float lo, float hi)
{
    // Must come before the clamp: std::clamp passes a NaN through, because its comparisons with
    // one are all false.
    if (!std::isfinite(v))
        return false;
    v = std::clamp(v, lo, hi);
    if (v == *value)
        return false;
    *value = v;
    mark_settings_dirty();
    return true;
}

bool slider_float_setting(const char* label, float* value, float lo, float hi, const char* format, float width)
{
    // A stored value that is not finite is shown as `lo`. It is replaced at the first move, since
    // a NaN never equals the new value in store_float.
    float v = std::isfinite(*value) ? std::clamp(*value, lo, hi) : lo;
    const std::string shown = widget_label(label);
    set_width(width, shown);
    const bool moved = ImGui::SliderFloat(shown.c_str(), &v, lo, hi, format, ImGuiSliderFlags_AlwaysClamp);
    note_option_item(label);
    // Without a move nothing is stored, so merely showing a clamped value never rewrites the
    // setting.
    return moved && store_float(v, value, lo, hi);
}

bool drag_float_setting(const char* label, float* value, float speed, float lo, float hi, const char* format,
                        float width)
{
    // Same handling as the float slider; `speed` is the change in value per pixel of mouse travel.
    float v = std::isfinite(*value) ? std::clamp(*value, lo, hi) : lo;
    const std::string shown = widget_label(label);
    set_width(width, shown);
    const bool moved = ImGui::DragFloat(shown.c_str(), &v, speed, lo, hi, format, ImGuiSliderFlags_AlwaysClamp);
    note_option_item(label);
    return moved && store_float(v, value, lo, hi);
}

bool opacity_percent_slider(const char* label, float width)
{
    // Converting a NaN or infinity to int is undefined, so 0 stands in for it.
    const float opacity = std::isfinite(g_settings.opacity) ? g_settings.opacity : 0.0f;
    // 0.857 gives 85.7, with the half 86.2, and shows as 86. The setting keeps 0.857 until the
    // slider is moved, and from then on holds whole percents such as 0.86.
    int v = std::clamp(static_cast<int>(opacity * 100.0f + 0.5f), 0, 100);
    const std::string shown = widget_label(label);
    set_width(width, shown);
    const bool moved = ImGui::SliderInt(shown.c_str(), &v, 0, 100, "%d %%", ImGuiSliderFlags_AlwaysClamp);
    note_option_item(label);
    if (!moved)
        return false;
    g_settings.opacity = static_cast<float>(std::clamp(v, 0, 100)) / 100.0f;
    mark_settings_dirty();
    return true;
}

// [SECTION] Value rows

std::vector<IntChoice> int_choices(std::initializer_list<IntOption> options)
{
    // The texts are copies in the language set at the time of the call, so a list kept across a
    // language change would show the old words.
    std::vector<IntChoice> out;
    out.reserve(options.size());
    for (const IntOption& o : options)
        out.push_back({o.value, o.plain ? std::string(o.german) : translate(o.german)});
    return out;
}

std::vector<KeyChoice> key_choices(std::initializer_list<KeyOption> options)
{
    std::vector<KeyChoice> out;
    out.reserve(options.size());
    for (const KeyOption& o : options)
        out.push_back({o.key, o.plain ? std::string(o.german) : translate(o.german)});
    return out;
}

bool value_combo(const char* label, int32_t* setting, std::initializer_list<IntOption> options, int32_t fallback,
                 float width)
{
    std::vector<std::string> items;
    // `fallback` is a position in the list, not a value. It stays when no option matches; if two
    // options had the same value, the later one would be shown.
    int32_t index = fallback;
    int32_t i = 0;
    for (const IntOption& o : options) {
        items.push_back(o.plain ? std::string(o.german) : translate(o.german));
        if (o.value == *setting)
            index = i;
        ++i;
    }
    const std::string shown = widget_label(label);
    // Until an item is chosen the setting is untouched, so an unknown value survives being shown
    // as the fallback. After a choice `index` is used unchecked and must lie within the options.
    if (!draw_index_combo(shown.c_str(), &index, &items, width))
        return false;
    *setting = (options.begin() + index)->value;
    return true;
}

bool draw_bar_style_combo(const char* label, float width)
{
    // An unknown key only changes what is shown: g_settings.bar keeps it until a style is picked.
    const BarStyle* current = find_bar_style(g_settings.bar);
    if (!current)
        current = &k_bar_styles[0];
    ImGui::SetNextItemWidth(width);
    bool chosen = false;
    const std::string shown = widget_label(label);
    if (begin_combo_cut(shown.c_str(), translate(current->label))) {
        for (size_t i = 0; i < k_bar_style_count; ++i) {
            // The index as id keeps two styles apart even if their translated labels are the same.
            ImGui::PushID(static_cast<int>(i));
            // The selected entry is found by address, so `current` has to point into k_bar_styles
            // and not at a copy.
            if (ImGui::Selectable(translate(k_bar_styles[i].label).c_str(), &k_bar_styles[i] == current)) {
                copy_line_bounded(g_settings.bar, sizeof g_settings.bar, k_bar_styles[i].key);
                chosen = true;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    note_option_item(label);
    // Picking the style already shown counts as a choice too; that is how the first style replaces
    // an unknown key.
    if (chosen)
        mark_settings_dirty();
    return chosen;
}

// [SECTION] Shared lines

void draw_connection_line(const MeterPalette& palette)
{
    if (g_live_view.is_local)
        draw_coloured_text(palette.dim_text, translate("Ohne Programm – Werte vom Addon"));
    else
        draw_coloured_text(k_connected_green, translate("Mit Programm verbunden"));
}

std::string format_known_players_line()
{
    // Only the words are translated; the number is appended, so one translation serves every
    // count.
    return translate("Spieler im Squad") + ": " + std::to_string(g_live_view.known_players);
}
