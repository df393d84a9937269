// Small drawing routines shared by the windows and the options.
//
// [SECTION] Measuring and layout
// [SECTION] Buttons
// [SECTION] Text
// [SECTION] Choice buttons
// [SECTION] Notices and styles
// [SECTION] Fight names
#include "meter/drawing_kit.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/companion_link.h"
#include "core/settings.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "liveview/live_view_model.h"

// [SECTION] Measuring and layout

float measure_text_width(ImFont* font, std::string_view text)
{
    if (!font)
        font = ImGui::GetFont();
    if (!font || text.empty())
        return 0.0f;
    // The end pointer is passed because a string_view need not end in a zero byte.
    return font->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// Removes one character per round and measures again with the dots included, so the returned text
// fits as a whole.
std::string ellipsize_to_width(ImFont* font, std::string_view text, float max_width)
{
    if (measure_text_width(font, text) <= max_width)
        return std::string(text);
    std::string work(text);
    for (;;) {
        // Reached after even the bare "..." was too wide, which is what ends the loop for very
        // small widths.
        if (work.empty())
            return work;
        // Back over continuation bytes to the first byte of the last character; it goes too.
        size_t cut = work.size() - 1;
        // Continuation bytes have the form 10xxxxxx. For a text ending in C3 A4, the A4 is
        // skipped, cut stops at C3, and both bytes go, so no half character is left.
        while (cut > 0 && (static_cast<unsigned char>(work[cut]) & 0xC0) == 0x80)
            --cut;
        work.resize(cut);
        // Avoids a gap before the dots: "Trash 1" is cut to "Trash " and becomes "Trash...".
        while (!work.empty() && work.back() == ' ')
            work.pop_back();
        std::string candidate = work + "...";
        if (measure_text_width(font, candidate) <= max_width)
            return candidate;
    }
}

float measure_button_width(const char* label)
{
    return ImGui::CalcTextSize(label ? label : "", nullptr, false).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

// Call it right after one item and before the next, as it measures from the last item's rectangle.
// With that item ending at 200, a spacing of 8 and a next width of 60, the right end is 268, which
// fits a limit of 300.
void same_line_if_fits(float next_item_width)
{
    const float right = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + next_item_width;
    // The content region is relative to the window while item rectangles are in screen
    // coordinates, hence the added window position.
    if (right <= ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x)
        ImGui::SameLine();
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
    // Taken before the button is submitted, because that moves the cursor on.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(size, size));
    const bool hovered = ImGui::IsItemHovered();
    const bool held = ImGui::IsItemActive();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(p.x + size, p.y + size);
    // The held fill also needs the pointer over the button, so it vanishes when a pressed pointer
    // is pulled away.
    if (hovered)
        dl->AddRectFilled(p, q, held ? k_icon_button_held_fill : k_icon_button_hover_fill, 3.0f, k_round_all_corners);
    const ImVec2 c(p.x + 0.5f * size, p.y + 0.5f * size);
    const float r = 0.36f * size;
    const bool fairy = g_fairy_look != 0;
    // The shadow goes first, shifted by 0.8 pixels, so that the icon covers most of it.
    draw_vector_icon(dl, icon, ImVec2(c.x + 0.8f, c.y + 0.8f), r, fairy ? k_icon_shadow_fairy : k_icon_shadow);
    ImU32 colour = fairy ? k_icon_colour_fairy : k_icon_colour;
    if (hovered)
        colour = fairy ? k_icon_colour_fairy_hovered : k_icon_colour_hovered;
    draw_vector_icon(dl, icon, c, r, colour);
    if (hovered && tooltip) {
        ImGui::BeginTooltip();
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
    // All parts scale with the frame height. At d = 20 the ring has radius 6 and the eight teeth,
    // 45 degrees apart, run from 4.8 to 8.1 pixels from the centre, inside the button's half width
    // of 10.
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
// The eight neighbouring pixels; the centre is left out because the text itself is drawn there
// last.
const ImVec2 k_outline_offsets[8] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

} // namespace

void draw_text_effect(ImDrawList* draw_list, ImFont* font, float font_size, ImVec2 pos, ImU32 colour,
                      std::string_view text)
{
    if (!draw_list || text.empty())
        return;
    if (!font)
        font = ImGui::GetFont();
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const bool fairy = g_fairy_look != 0;
    // Values other than 1 and 2 match no branch below and give plain text.
    int32_t effect = g_settings.tfx;
    if (fairy && effect == 0)
        effect = 2;
    // The effect fades with the text: an opaque colour gives an effect alpha of 200, or 215 in the
    // fairy look, and a text alpha of 128 gives 100.
    const uint32_t alpha = colour >> 24;
    const ImU32 effect_colour = fairy ? (k_text_effect_fairy_rgb | ((alpha * 215u / 255u) << 24))
                                      : ((alpha * 200u / 255u) << 24);
    if (effect == 1) {
        draw_list->AddText(font, font_size, ImVec2(pos.x + 1, pos.y + 1), effect_colour, begin, end);
    } else if (effect == 2) {
        for (const ImVec2& o : k_outline_offsets)
            draw_list->AddText(font, font_size, ImVec2(pos.x + o.x, pos.y + o.y), effect_colour, begin, end);
    }
    draw_list->AddText(font, font_size, pos, colour, begin, end);
}

void draw_help_text(const char* german)
{
    // The translated string is kept in a local so that its pointers stay valid during the draw
    // call. TextUnformatted prints a percent sign as it stands.
    const std::string text = translate(german);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.588f, 0.588f, 0.604f, 1.0f));
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
}

// [SECTION] Choice buttons

float measure_choice_row_width(const std::vector<KeyChoice>& choices)
{
    // Agrees with draw_choice_buttons, which joins its buttons with zero spacing; a gap added
    // there would have to be added here.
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
    // The click is only remembered in the loop and applied after it, so every button of this frame
    // is compared with the same buffer content.
    const char* clicked_key = nullptr;
    ImGui::PushID(id);
    for (size_t i = 0; i < choices.size(); ++i) {
        const KeyChoice& c = choices[i];
        // An option without a key is never highlighted, and a click on it has no effect.
        const bool selected = c.key && std::strcmp(c.key, buffer) == 0;
        if (i > 0)
            ImGui::SameLine(0.0f, 0.0f);
        // The index as ID keeps buttons with equal labels apart.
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
    // The setting is written first, so the calls after it work with the new value. Clicking the
    // option already selected runs through here too and returns true.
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

// The array size is the count callers use for popping, so change both together. Missing entries
// would be zero-filled, and as index 0 is ImGuiCol_Text, they would make the text transparent.
constexpr StyleColourValue k_dark_window_colours[k_dark_window_colour_count] = {
    {ImGuiCol_WindowBg, 0xfa1b1818},         {ImGuiCol_ChildBg, 0x00000000},
    {ImGuiCol_Border, 0xff5c5656},           {ImGuiCol_FrameBg, 0xff343030},
    {ImGuiCol_FrameBgHovered, 0xff484242},   {ImGuiCol_FrameBgActive, 0xff2e4850},
    {ImGuiCol_CheckMark, 0xff40ccff},        {ImGuiCol_SliderGrab, 0xff34b0dc},
    {ImGuiCol_SliderGrabActive, 0xff40ccff}, {ImGuiCol_Button, 0xff383434},
    {ImGuiCol_ButtonHovered, 0xff2c4a54},    {ImGuiCol_ButtonActive, 0xff185c78},
    {ImGuiCol_Header, 0xff16546e},           {ImGuiCol_HeaderHovered, 0xff1e3c48},
    {ImGuiCol_PopupBg, 0xfa181414},          {ImGuiCol_Text, 0xffe8e8e8},
    {ImGuiCol_Separator, 0xff4c4646},
};

} // namespace

void draw_missing_addon_notice(const MeterPalette& palette, std::string_view message, const char* address,
                               const char* id)
{
    // Remembers the left edge before the 8 pixel indent; the 3 pixel bar later goes into that gap.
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
    // The button label is the same for every notice, so this ID is what tells two of them in one
    // window apart.
    ImGui::PushID(id ? id : "");
    const std::string label = translate("Link kopieren");
    if (ImGui::SmallButton(label.c_str())) {
        ImGui::SetClipboardText(address ? address : "");
        show_toast(translate("Link kopiert"));
    }
    ImGui::PopID();
    ImGui::EndGroup();
    // After EndGroup the last item is the whole group, so this is the bottom of text and button
    // together. The bar comes last because the wrapped height is not known earlier.
    const float bottom = ImGui::GetItemRectMax().y;
    ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + 3.0f, bottom), k_notice_bar_colour);
}

void push_dark_window_style()
{
    for (const StyleColourValue& c : k_dark_window_colours)
        ImGui::PushStyleColor(c.index, c.value);
    // Three style values are pushed here, matching k_dark_window_style_var_count; another one
    // needs a higher count, or callers leave it on ImGui's stack.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
}

// [SECTION] Fight names

std::string format_fight_name(const FightEntry& entry)
{
    // Kind 2 stands for several merged fights, so its own name is ignored and the count, turned
    // into text, fills the braces: 5 merged fights give "Trash · 5 Kämpfe" before translation.
    if (entry.kind == 2)
        return format_translated("Trash \xC2\xB7 {} K\xC3\xA4mpfe", std::to_string(entry.merged), "");
    return translate(entry.name.c_str());
}
