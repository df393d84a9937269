// Wrapped text read back from the drawn glyphs as lines, and the rules a wrapped text keeps: each
// line inside the window's or the tooltip's right edge, no break inside a number, between a number
// and its unit or before a closing mark.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "tests/support/drawn_text.h"

namespace wrapped_lines {

// One line of drawn text: its glyphs without blanks and its right end.
struct DrawnLine {
    std::string text;
    float left = 0, right = 0, baseline = 0, size = 0;
    // On the same left edge as `o`: a glyph's quad starts up to half a character right of the pen (a
    // full-width bracket sits in the right half of its cell).
    bool starts_with(const DrawnLine& o) const { return std::abs(left - o.left) < 0.6f * size; }
};

// The lines drawn in `colour` (0: in any colour) in the window `root` and its child windows, top to
// bottom (a line of text is one run: the glyphs of a line follow each other on one baseline).
inline std::vector<DrawnLine> drawn_lines(ImU32 colour, const std::vector<const ImFontAtlas*>& atlases,
                                          const char* root)
{
    std::vector<drawn_text::PlacedRun> runs;
    ImGuiWindow* root_window = ImGui::FindWindowByName(root);
    for (ImGuiWindow* w : GImGui->Windows)
        if (root_window && w->RootWindow == root_window && w->LastFrameActive == ImGui::GetFrameCount())
            for (drawn_text::PlacedRun& r : drawn_text::placed_runs(w->DrawList, atlases))
                if (colour == 0 || r.colour == colour)
                    runs.push_back(std::move(r));
    std::stable_sort(runs.begin(), runs.end(), [](const drawn_text::PlacedRun& a, const drawn_text::PlacedRun& b) {
        return a.baseline != b.baseline ? a.baseline < b.baseline : a.min.x < b.min.x;
    });
    std::vector<DrawnLine> out;
    for (const drawn_text::PlacedRun& r : runs)
        out.push_back({r.text, r.min.x, r.max.x, r.baseline, r.font_size});
    return out;
}

inline bool digit(char c) { return c >= '0' && c <= '9'; }

// A break at `at` (a byte of `text`, the first of the next line) that splits a number from its unit:
// after a digit and a blank, before "%", a Chinese character or a word of up to three letters.
inline bool splits_number_and_unit(const std::string& text, size_t at)
{
    if (at < 2 || text[at - 1] != ' ' || !digit(text[at - 2]))
        return false;
    if (text[at] == '%' || static_cast<unsigned char>(text[at]) >= 0xE0)
        return true;
    size_t letters = 0;
    while (at + letters < text.size() && std::isalpha(static_cast<unsigned char>(text[at + letters])))
        ++letters;
    return letters > 0 && letters <= 3;
}

// A break at `at` inside a number: after a digit and "," or "." (blanks dropped), before a digit
// ("2,6 s", "1.1").
inline bool splits_a_number(const std::string& text, size_t at)
{
    return at >= 2 && at < text.size() && digit(text[at]) && (text[at - 1] == ',' || text[at - 1] == '.') &&
           digit(text[at - 2]);
}

// The byte of `text` (with blanks) that the `n`th byte of its text without blanks is.
inline size_t with_blanks(const std::string& text, size_t n)
{
    size_t i = 0;
    for (size_t seen = 0; i < text.size(); ++i)
        if (text[i] != ' ' && seen++ == n)
            break;
    return i;
}

inline bool starts_with_closing_mark(const std::string& s)
{
    for (const char* mark : {"%", ")", ",", ".", "\xEF\xBC\x8C", "\xE3\x80\x82", "\xE3\x80\x81", "\xEF\xBC\x89",
                             "\xE2\x80\x9D", "\xEF\xBC\x9A"}) // ，。、）” ：
        if (s.rfind(mark, 0) == 0)
            return true;
    return false;
}

// The lines of `lines` that together make `whole` (a text without blanks), from the one it starts
// with on down, skipping those of another left edge (another column); empty when none do.
inline std::vector<const DrawnLine*> lines_of_text(const std::vector<DrawnLine>& lines, const std::string& whole)
{
    std::vector<const DrawnLine*> mine;
    for (size_t i = 0; i < lines.size() && mine.empty(); ++i) {
        std::string joined;
        for (size_t j = i; j < lines.size() && joined.size() < whole.size(); ++j) {
            if (!lines[j].starts_with(lines[i]))
                continue; // the other column
            joined += lines[j].text;
            if (whole.compare(0, joined.size(), joined) != 0)
                break;
            if (joined == whole)
                for (size_t k = i; k <= j; ++k)
                    if (lines[k].starts_with(lines[i]))
                        mine.push_back(&lines[k]);
        }
    }
    return mine;
}

// The lines `mine` of `text` end inside `right_edge`, and none begins inside a number, between a
// number and its unit or with a closing mark.
inline void expect_wrapped_inside(const std::vector<const DrawnLine*>& mine, const std::string& text, float right_edge,
                           const std::string& what)
{
    size_t at = 0;
    for (size_t k = 0; k < mine.size(); ++k) {
        const DrawnLine& l = *mine[k];
        EXPECT_LE(l.right, right_edge + 0.5f) << what << ": \"" << l.text << "\" runs past the window";
        if (k > 0) {
            const size_t at_blanks = with_blanks(text, at);
            EXPECT_FALSE(splits_number_and_unit(text, at_blanks) || splits_a_number(text, at_blanks))
                << what << ": \"" << mine[k - 1]->text << "\" / \"" << l.text << "\"";
            EXPECT_FALSE(starts_with_closing_mark(l.text)) << what << ": \"" << l.text << "\"";
        }
        at += l.text.size();
    }
}

} // namespace wrapped_lines
