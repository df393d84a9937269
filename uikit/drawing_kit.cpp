// Small drawing routines shared by the windows and the options.
//
// [SECTION] Window state
// [SECTION] Measuring and layout
// [SECTION] Tooltips
// [SECTION] Buttons
// [SECTION] Kept geometry
// [SECTION] Choice buttons
// [SECTION] Notices and styles
// [SECTION] Fight names
#include "uikit/drawing_kit.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include <imgui_internal.h>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "services/companion_link.h"
#include "services/fonts.h"
#include "uikit/text_look.h"

// [SECTION] Window state

uint8_t g_test_mode = 0;
ImFont* g_number_font = nullptr;

// [SECTION] Measuring and layout

float measure_text_width(ImFont* font, std::string_view text)
{
    if (!font)
        font = ImGui::GetFont();
    if (!font || text.empty())
        return 0.0f;
    return font->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

namespace {

// The fitted forms of the last long texts: a title is drawn every frame at the same width, and its
// fitting measures the whole text about log n times. Keyed by everything the measuring reads.
struct FittedText {
    std::string text;
    std::string fitted;
    const ImFont* font = nullptr;
    float font_size = 0.0f;
    float max_width = 0.0f;
    int glyphs = 0;
    uint64_t used = 0;
};
constexpr size_t k_fitted_cache_size = 16;
constexpr size_t k_fitted_min_length = 128; // shorter texts are fitted faster than looked up
FittedText g_fitted[k_fitted_cache_size];
uint64_t g_fitted_clock = 0;

std::string fit_to_width(ImFont* font, std::string_view text, float max_width);

} // namespace

std::string ellipsize_to_width(ImFont* font, std::string_view text, float max_width)
{
    if (text.size() < k_fitted_min_length)
        return fit_to_width(font, text, max_width);
    const ImFont* measured = font ? font : ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const int glyphs = measured ? measured->Glyphs.Size : 0;
    FittedText* oldest = &g_fitted[0];
    for (FittedText& f : g_fitted) {
        if (f.font == measured && f.font_size == size && f.max_width == max_width && f.glyphs == glyphs &&
            f.text == text) {
            f.used = ++g_fitted_clock;
            return f.fitted;
        }
        if (f.used < oldest->used)
            oldest = &f;
    }
    oldest->fitted = fit_to_width(font, text, max_width);
    oldest->text.assign(text.data(), text.size());
    oldest->font = measured;
    oldest->font_size = size;
    oldest->max_width = max_width;
    oldest->glyphs = glyphs;
    oldest->used = ++g_fitted_clock;
    return oldest->fitted;
}

bool begin_combo_cut(const char* id, std::string_view preview, ImGuiComboFlags flags)
{
    // The preview starts one frame padding in and is clipped where the arrow's square begins.
    const float arrow = (flags & ImGuiComboFlags_NoArrowButton) ? 0.0f : ImGui::GetFrameHeight();
    const float room = ImGui::CalcItemWidth() - arrow - ImGui::GetStyle().FramePadding.x;
    return ImGui::BeginCombo(id, ellipsize_to_width(nullptr, preview, room).c_str(), flags);
}

namespace {

std::string fit_to_width(ImFont* font, std::string_view text, float max_width)
{
    if (measure_text_width(font, text) <= max_width)
        return std::string(text);
    // The candidates are every shorter prefix of at least one character that ends at a character
    // boundary, its trailing blanks dropped, followed by "...": dots alone would not say what was cut.
    // A longer prefix is never narrower (advances are not negative), so the longest candidate that
    // fits is found by halving: log n measurements instead of n.
    std::vector<uint32_t> cuts; // prefix lengths, ascending; the whole text is not among them
    cuts.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            cuts.push_back(static_cast<uint32_t>(i));
    std::string candidate;
    const auto fits = [&](size_t index) {
        size_t end = cuts[index];
        while (end > 0 && text[end - 1] == ' ')
            --end;
        candidate.assign(text.data(), end);
        candidate += "...";
        return measure_text_width(font, candidate) <= max_width;
    };
    if (cuts.size() < 2 || !fits(1))
        return {};
    size_t good = 1;               // fits
    size_t bad = cuts.size();      // first index known not to fit (or past the end)
    while (bad - good > 1) {
        const size_t mid = good + (bad - good) / 2;
        if (fits(mid))
            good = mid;
        else
            bad = mid;
    }
    fits(good);
    return candidate;
}

} // namespace

std::string ellipsize_to_screen(std::string_view text, float share)
{
    const float room = share * ImGui::GetIO().DisplaySize.x;
    return room > 0.0f ? ellipsize_to_width(nullptr, text, std::max(1.0f, room)) : std::string(text);
}

float measure_button_width(const char* label)
{
    return ImGui::CalcTextSize(label ? label : "", nullptr, false).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

void same_line_if_fits(float next_item_width)
{
    const float right = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + next_item_width;
    if (right <= ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x)
        ImGui::SameLine();
}

// [SECTION] Tooltips

namespace {

// For each tooltip begun and not yet ended, whether it pushed a font (render thread only).
std::vector<uint8_t> g_tooltip_font_pushed;

} // namespace

void begin_tooltip()
{
    // Only a meter window pushes the Chinese font at `fsize`; at the interface's size the two are one.
    ImFont* interface_font = chinese_interface_font();
    const ImFont* current = ImGui::GetFont();
    const bool push = interface_font && current == chinese_font_to_push() && current != interface_font;
    const ImVec2 own = ImGui::GetStyle().WindowPadding;
    if (own.x >= 2.0f && own.y >= 2.0f) {
        ImGui::BeginTooltip();
    } else {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(std::max(own.x, k_tooltip_least_padding_x),
                                                                std::max(own.y, k_tooltip_least_padding_y)));
        ImGui::BeginTooltip();
        ImGui::PopStyleVar();
    }
    if (push)
        ImGui::PushFont(interface_font);
    g_tooltip_font_pushed.push_back(push ? 1 : 0);
}

void end_tooltip()
{
    if (!g_tooltip_font_pushed.empty()) {
        if (g_tooltip_font_pushed.back())
            ImGui::PopFont();
        g_tooltip_font_pushed.pop_back();
    }
    ImGui::EndTooltip();
}

void begin_tooltip_at_text_size()
{
    const float text_size = ImGui::GetFontSize();
    begin_tooltip();
    // The tooltip's window keeps the scale it was given in an earlier frame: measured afresh at 1.
    ImGui::SetWindowFontScale(1.0f);
    const float own = ImGui::GetFontSize();
    if (own > 0.0f && std::fabs(own - text_size) > 0.01f)
        ImGui::SetWindowFontScale(text_size / own);
}

void draw_tooltip(std::string_view text)
{
    begin_tooltip();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    end_tooltip();
}

void draw_interface_tooltip(std::string_view text)
{
    // The tooltip's own window has no font scale; the font pushed around the window it explains
    // (the meter's own) would still set its size.
    const ImGuiIO& io = ImGui::GetIO();
    ImFont* font = chinese_interface_font();
    if (!font)
        font = io.FontDefault ? io.FontDefault : io.Fonts->Fonts.Size > 0 ? io.Fonts->Fonts[0] : nullptr;
    begin_tooltip();
    const bool push = font && font != ImGui::GetFont();
    if (push)
        ImGui::PushFont(font);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (push)
        ImGui::PopFont();
    end_tooltip();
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
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(size, size));
    const bool hovered = ImGui::IsItemHovered();
    const bool held = ImGui::IsItemActive();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(p.x + size, p.y + size);
    if (hovered)
        dl->AddRectFilled(p, q, held ? k_icon_button_held_fill : k_icon_button_hover_fill, 3.0f, k_round_all_corners);
    const ImVec2 c(p.x + 0.5f * size, p.y + 0.5f * size);
    const float r = 0.36f * size;
    const bool fairy = g_fairy_look != 0;
    draw_vector_icon(dl, icon, ImVec2(c.x + 0.8f, c.y + 0.8f), r, fairy ? k_icon_shadow_fairy : k_icon_shadow);
    ImU32 colour = fairy ? k_icon_colour_fairy : k_icon_colour;
    if (hovered)
        colour = fairy ? k_icon_colour_fairy_hovered : k_icon_colour_hovered;
    draw_vector_icon(dl, icon, c, r, colour);
    if (hovered && tooltip)
        draw_interface_tooltip(tooltip);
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

// [SECTION] Kept geometry

namespace {

DrawListState draw_list_state(const ImDrawList* dl)
{
    DrawListState s;
    s.clip_rect = dl->_CmdHeader.ClipRect;
    s.texture = dl->_CmdHeader.TextureId;
    s.flags = static_cast<int>(dl->Flags);
    s.fringe_scale = dl->_FringeScale;
    if (const ImDrawListSharedData* d = dl->_Data) {
        s.white_pixel = d->TexUvWhitePixel;
        s.line_uvs = d->TexUvLines;
        s.curve_tolerance = d->CurveTessellationTol;
        s.circle_error = d->CircleSegmentMaxError;
    }
    return s;
}

bool same_state(const DrawListState& a, const DrawListState& b)
{
    return std::memcmp(&a.clip_rect, &b.clip_rect, sizeof a.clip_rect) == 0 && a.texture == b.texture &&
           a.flags == b.flags && same_float(a.fringe_scale, b.fringe_scale) &&
           same_vec(a.white_pixel, b.white_pixel) && a.line_uvs == b.line_uvs &&
           same_float(a.curve_tolerance, b.curve_tolerance) && same_float(a.circle_error, b.circle_error);
}

} // namespace

GeometryMark mark_geometry(ImDrawList* draw_list)
{
    GeometryMark m;
    m.vertices = draw_list->VtxBuffer.Size;
    m.indices = draw_list->IdxBuffer.Size;
    m.commands = draw_list->CmdBuffer.Size;
    m.current_index = draw_list->_VtxCurrentIdx;
    m.state = draw_list_state(draw_list);
    return m;
}

void keep_geometry(ImDrawList* draw_list, const GeometryMark& mark, int reserve_slack, KeptGeometry& kept)
{
    kept.valid = false;
    const int vertices = draw_list->VtxBuffer.Size - mark.vertices;
    const int indices = draw_list->IdxBuffer.Size - mark.indices;
    if (draw_list->CmdBuffer.Size != mark.commands || vertices < 0 || indices < 0 ||
        draw_list->_VtxCurrentIdx - mark.current_index != static_cast<unsigned int>(vertices) ||
        !same_state(mark.state, draw_list_state(draw_list)))
        return;
    kept.vertices.assign(draw_list->VtxBuffer.Data + mark.vertices, draw_list->VtxBuffer.Data + mark.vertices + vertices);
    kept.indices.assign(draw_list->IdxBuffer.Data + mark.indices, draw_list->IdxBuffer.Data + mark.indices + indices);
    kept.first_index = mark.current_index;
    kept.state = mark.state;
    kept.reserve_slack = std::max(0, reserve_slack);
    kept.valid = true;
}

bool replay_geometry(ImDrawList* draw_list, const KeptGeometry& kept)
{
    if (!kept.valid || !draw_list || !same_state(kept.state, draw_list_state(draw_list)))
        return false;
    const int vertices = static_cast<int>(kept.vertices.size());
    const int indices = static_cast<int>(kept.indices.size());
    const unsigned int base = draw_list->_VtxCurrentIdx;
    // Drawn piece by piece, no reservation would have wrapped the indices (or started a command)
    // below this; past it, the piece is drawn again.
    if (sizeof(ImDrawIdx) == 2 && base + static_cast<unsigned int>(vertices + kept.reserve_slack) >= 0x10000u)
        return false;
    if (vertices == 0 && indices == 0)
        return true;
    draw_list->PrimReserve(indices, vertices);
    std::memcpy(draw_list->_VtxWritePtr, kept.vertices.data(), sizeof(ImDrawVert) * static_cast<size_t>(vertices));
    ImDrawIdx* out = draw_list->_IdxWritePtr;
    if (base == kept.first_index) { // where it was drawn: most frames draw the same list
        std::memcpy(out, kept.indices.data(), sizeof(ImDrawIdx) * static_cast<size_t>(indices));
    } else {
        const unsigned int shift = base - kept.first_index; // modulo the index width, as the indices wrap
        for (int i = 0; i < indices; ++i)
            out[i] = static_cast<ImDrawIdx>(kept.indices[static_cast<size_t>(i)] + shift);
    }
    draw_list->_VtxWritePtr += vertices;
    draw_list->_IdxWritePtr += indices;
    draw_list->_VtxCurrentIdx += static_cast<unsigned int>(vertices);
    return true;
}

// [SECTION] Choice buttons

float measure_choice_row_width(const std::vector<KeyChoice>& choices)
{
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
    const char* clicked_key = nullptr;
    ImGui::PushID(id);
    for (size_t i = 0; i < choices.size(); ++i) {
        const KeyChoice& c = choices[i];
        const bool selected = c.key && std::strcmp(c.key, buffer) == 0;
        if (i > 0)
            ImGui::SameLine(0.0f, 0.0f);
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

// The sliders' grab is a dark gold: the light value text that ImGui draws across it reads on it.
constexpr StyleColourValue k_dark_window_colours[k_dark_window_colour_count] = {
    {ImGuiCol_WindowBg, 0xfa1b1818},         {ImGuiCol_ChildBg, 0x00000000},
    {ImGuiCol_Border, 0xff5c5656},           {ImGuiCol_FrameBg, 0xff343030},
    {ImGuiCol_FrameBgHovered, 0xff484242},   {ImGuiCol_FrameBgActive, 0xff2e4850},
    {ImGuiCol_CheckMark, 0xff40ccff},        {ImGuiCol_SliderGrab, 0xff1a749a},
    {ImGuiCol_SliderGrabActive, 0xff1c78a0}, {ImGuiCol_Button, 0xff383434},
    {ImGuiCol_ButtonHovered, 0xff2c4a54},    {ImGuiCol_ButtonActive, 0xff185c78},
    {ImGuiCol_Header, 0xff16546e},           {ImGuiCol_HeaderHovered, 0xff1e3c48},
    {ImGuiCol_PopupBg, 0xff181414},          {ImGuiCol_Text, 0xffe8e8e8},
    {ImGuiCol_Separator, 0xff4c4646},
};

} // namespace

void draw_missing_addon_notice(const MeterPalette& palette, std::string_view message, const char* address,
                               const char* id)
{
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
    ImGui::PushID(id ? id : "");
    const std::string label = translate("Link kopieren");
    if (ImGui::SmallButton(label.c_str())) {
        ImGui::SetClipboardText(address ? address : "");
        show_toast(translate("Link kopiert"));
    }
    ImGui::PopID();
    ImGui::EndGroup();
    const float bottom = ImGui::GetItemRectMax().y;
    ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + 3.0f, bottom), k_notice_bar_colour);
}

void push_dark_window_style()
{
    for (const StyleColourValue& c : k_dark_window_colours)
        ImGui::PushStyleColor(c.index, c.value);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
}

void push_opaque_popup_background()
{
    ImVec4 c = ImGui::GetStyleColorVec4(ImGuiCol_PopupBg);
    c.w = 1.0f;
    ImGui::PushStyleColor(ImGuiCol_PopupBg, c);
}

// [SECTION] Fight names

std::string format_fight_name(const FightEntry& entry)
{
    if (entry.kind == 2)
        return format_translated("Trash \xC2\xB7 {} K\xC3\xA4mpfe", std::to_string(entry.merged), "");
    return translate(entry.name.c_str());
}
