// The heads of the tables a frame drew, read from the windows' draw lists as a user reads them: for
// each column wholly in view, the glyphs its header cell shows, left to right, and whether any of
// them reaches past the cell. Read after ImGui::Render, before the next frame.
#pragma once
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/drawn_text.h"

namespace table_heads {

struct Head {
    std::string window; // the table's window
    std::string name;   // its column's name, or the text `shown_as` gives for it
    std::string shown;  // its glyphs, spaces left out
    std::string cut;    // those reaching past their clip's right end
    // Whole, or a start of whole characters and "...", or the first character alone.
    bool reads() const
    {
        const std::string whole = drawn_text::without_spaces(name);
        size_t first = whole.empty() ? 0 : 1;
        while (first < whole.size() && (static_cast<unsigned char>(whole[first]) & 0xC0) == 0x80)
            ++first;
        std::string start = shown;
        const bool dots = start.size() > 3 && start.compare(start.size() - 3, 3, "...") == 0;
        if (dots)
            start.resize(start.size() - 3);
        return shown == whole || shown == whole.substr(0, first) || (dots && whole.compare(0, start.size(), start) == 0);
    }
};

// The heads of every table whose outer window is one of `windows`, drawn in the last frame with the
// glyphs of `atlases`; `shown_as` names the text a head shows for its column's name where the two
// differ on purpose (a short name). A shadow or an outline under a glyph counts once; a column that
// scrolling or a frozen column hides in part is left out, a column with no name too.
inline std::vector<Head> read(const std::vector<ImGuiWindow*>& windows, const std::vector<const ImFontAtlas*>& atlases,
                              const std::map<std::string, std::string>& shown_as = {})
{
    std::map<std::tuple<float, float, float, float>, drawn_text::GlyphKey> glyphs;
    for (const ImFontAtlas* a : atlases)
        glyphs.merge(drawn_text::atlas_glyphs(a));
    struct Seen {
        float x, y;
        unsigned codepoint;
        ImU32 colour;
        bool cut;
    };
    std::vector<Head> out;
    ImGuiContext& g = *GImGui;
    for (int n = 0; n < g.Tables.Buf.Size; ++n) {
        ImGuiTable* t = g.Tables.GetByIndex(n);
        if (t->LastFrameActive != ImGui::GetFrameCount() ||
            std::find(windows.begin(), windows.end(), t->OuterWindow) == windows.end())
            continue;
        const ImDrawList* dl = t->InnerWindow->DrawList;
        // The header row is the table's first, at its top (frozen there while the rows scroll).
        const float top = t->OuterRect.Min.y, bottom = top + t->LastFirstRowHeight;
        std::vector<Seen> seen;
        drawn_text::each_glyph_quad(dl, glyphs, [&](const ImDrawCmd& cmd, unsigned, const ImDrawVert* v,
                                                    const drawn_text::GlyphKey& glyph, ImVec2 mid) {
            const ImVec4 clip = cmd.ClipRect;
            if (mid.y < top || mid.y >= bottom || (v[0].col >> 24) < 0xc0 || mid.x < clip.x || mid.x > clip.z ||
                mid.y < clip.y || mid.y > clip.w)
                return;
            // A shadow lies up to two pixels off in its own colour, an outline's copies a pixel
            // off; close dots of the text's own colour lie further apart.
            const unsigned cp = glyph.codepoint;
            const bool again = std::any_of(seen.begin(), seen.end(), [&](const Seen& s) {
                const float near = s.colour == v[0].col ? 1.5f : 2.5f;
                return s.codepoint == cp && std::abs(s.x - mid.x) <= near && std::abs(s.y - mid.y) <= near;
            });
            if (!again)
                seen.push_back({mid.x, mid.y, cp, v[0].col, v[2].pos.x > clip.z + 0.01f});
        });
        std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.x < b.x; });
        for (int c = 0; c < t->ColumnsCount; ++c) {
            const ImGuiTableColumn& column = t->Columns[c];
            Head head;
            head.window = t->OuterWindow->Name;
            head.name = ImGui::TableGetColumnName(t, c);
            const bool hidden_in_part = (t->Flags & ImGuiTableFlags_ScrollX) &&
                                        (column.ClipRect.Min.x > column.WorkMinX + 0.5f ||
                                         column.ClipRect.Max.x < column.WorkMaxX - 0.5f);
            if (!column.IsVisibleX || head.name.empty() || hidden_in_part)
                continue;
            if (const auto alias = shown_as.find(head.name); alias != shown_as.end())
                head.name = alias->second;
            for (const Seen& s : seen)
                if (s.x >= column.MinX && s.x < column.MaxX) {
                    drawn_text::append_utf8(head.shown, s.codepoint);
                    if (s.cut)
                        drawn_text::append_utf8(head.cut, s.codepoint);
                }
            out.push_back(std::move(head));
        }
    }
    return out;
}

} // namespace table_heads
