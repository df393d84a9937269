// Line breaking: the break rules of Latin and CJK text, wrap_text_lines, and the wrapped and help
// texts drawn with its breaks.
//
// [SECTION] Break rules
// [SECTION] Wrapping
// [SECTION] Wrapped and help texts
#include "uikit/line_breaking.h"

#include <algorithm>
#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/ui_text.h"

// [SECTION] Break rules

namespace {

// One character of UTF-8 text at `i`: its code point and byte length (a malformed byte counts alone).
size_t utf8_char(std::string_view s, size_t i, uint32_t& cp)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (i + n > s.size())
        n = 1;
    for (size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80)
            n = 1;
    if (n == 1) {
        cp = c;
        return 1;
    }
    cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (b(i + k) & 0x3F);
    return n;
}

// Chinese, Japanese and Korean text has no blanks between its words: a line may break before or
// after any of these characters (with the exceptions below).
bool wide_character(uint32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Closing brackets and quotes, punctuation and "%" stay on the line of the character before them.
bool stays_with_previous(uint32_t c)
{
    static constexpr uint32_t k_marks[] = {')', ']', '}', ',', '.', ';', ':', '!', '?', '%', 0x2019, 0x201D,
                                           0x2026, 0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011,
                                           0x3015, 0x3017, 0x30FC, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E,
                                           0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D};
    return std::find(std::begin(k_marks), std::end(k_marks), c) != std::end(k_marks);
}

// Opening brackets and quotes stay on the line of the character after them.
bool stays_with_next(uint32_t c)
{
    static constexpr uint32_t k_marks[] = {'(', '[', '{', 0x2018, 0x201C, 0x201E, 0x3008, 0x300A, 0x300C,
                                           0x300E, 0x3010, 0x3014, 0x3016, 0xFF08, 0xFF3B, 0xFF5B};
    return std::find(std::begin(k_marks), std::end(k_marks), c) != std::end(k_marks);
}

// The word after a number and a blank is its unit ("100 %", "3 s", "5 Sekunden", "3 秒"): the blank
// between them is no place for a line break.
bool unit_after_number(std::string_view word)
{
    if (word.empty())
        return false;
    if (word[0] == '%')
        return true;
    uint32_t first = 0;
    utf8_char(word, 0, first);
    if (wide_character(first))
        return true; // a Chinese counter or unit
    size_t letters = 0;
    while (letters < word.size() && std::isalpha(static_cast<unsigned char>(word[letters])))
        ++letters;
    if (letters == 0 || (letters < word.size() && static_cast<unsigned char>(word[letters]) >= 0x80))
        return false;
    static constexpr std::string_view k_units[] = {"s",       "ms",       "min",     "h",        "px",
                                                   "k",       "M",        "Mio",     "x",        "Sek",
                                                   "Sekunde", "Sekunden", "Minute",  "Minuten",  "sec",
                                                   "second",  "seconds",  "minute",  "minutes"};
    const std::string_view unit = word.substr(0, letters);
    return std::find(std::begin(k_units), std::end(k_units), unit) != std::end(k_units);
}

bool ends_in_digit(std::string_view s) { return !s.empty() && s.back() >= '0' && s.back() <= '9'; }

// A piece of a paragraph that no line break divides, and whether a blank stands before it.
struct WrapPiece {
    std::string_view text;
    bool blank_before = false;
};

// The pieces of one paragraph (a text without line breaks).
void split_pieces(std::string_view text, std::vector<WrapPiece>& out)
{
    size_t start = 0, i = 0;
    bool blank = false;
    uint32_t prev = 0;
    const auto close = [&](size_t end, bool next_blank) {
        if (end > start)
            out.push_back({text.substr(start, end - start), blank});
        blank = next_blank;
    };
    while (i < text.size()) {
        if (text[i] == ' ') {
            size_t j = i;
            while (j < text.size() && text[j] == ' ')
                ++j;
            size_t word_end = j;
            while (word_end < text.size() && text[word_end] != ' ')
                ++word_end;
            const std::string_view before = text.substr(start, i - start);
            if (i > start && j < text.size() && ends_in_digit(before) &&
                unit_after_number(text.substr(j, word_end - j))) {
                i = j; // the blank stays inside the piece
                prev = ' ';
                continue;
            }
            close(i, true);
            start = i = j;
            prev = ' ';
            continue;
        }
        uint32_t c = 0;
        const size_t n = utf8_char(text, i, c);
        const bool digit_before = prev >= '0' && prev <= '9';
        if (i > start && prev != ' ' && (wide_character(prev) || wide_character(c)) && !stays_with_previous(c) &&
            !stays_with_next(prev) && !digit_before) {
            close(i, false);
            start = i;
        }
        prev = c;
        i += n;
    }
    close(text.size(), false);
}

} // namespace

// [SECTION] Wrapping

std::string wrap_text_lines(std::string_view text, float width, const std::function<float(std::string_view)>& measure)
{
    std::string out;
    std::vector<WrapPiece> pieces;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        if (at > 0)
            out += '\n';
        pieces.clear();
        split_pieces(text.substr(at, end - at), pieces);
        // Widths add up: ImGui places each glyph at the sum of the advances before it.
        float line = 0;
        bool line_empty = true;
        for (const WrapPiece& p : pieces) {
            const float w = measure(p.text);
            const float gap = p.blank_before && !line_empty ? measure(" ") : 0.0f;
            if (!line_empty && line + gap + w > width + 0.01f) {
                out += '\n';
                line = 0;
                line_empty = true;
            }
            if (line_empty && w > width + 0.01f) {
                // Wider than the whole line: broken between its characters instead of cut. A closing
                // mark does not start the next line nor an opening one end this one: the character
                // before the break goes down with it, as long as the line keeps one.
                size_t last_at = 0; // where the line's last character starts in `out`
                float last_width = 0;
                uint32_t last = 0;
                int on_line = 0;
                for (size_t i = 0; i < p.text.size();) {
                    uint32_t c = 0;
                    const size_t n = utf8_char(p.text, i, c);
                    const float cw = measure(p.text.substr(i, n));
                    if (!line_empty && line + cw > width + 0.01f) {
                        if (on_line >= 2 && (stays_with_previous(c) || stays_with_next(last))) {
                            out.insert(last_at, 1, '\n');
                            ++last_at;
                            line = last_width;
                            on_line = 1;
                        } else {
                            out += '\n';
                            line = 0;
                            on_line = 0;
                        }
                    }
                    last_at = out.size();
                    last_width = cw;
                    last = c;
                    ++on_line;
                    out.append(p.text.data() + i, n);
                    line += cw;
                    line_empty = false;
                    i += n;
                }
                continue;
            }
            if (!line_empty && p.blank_before) {
                out += ' ';
                line += gap;
            }
            out.append(p.text.data(), p.text.size());
            line += w;
            line_empty = false;
        }
        at = end + 1;
    }
    return out;
}

// [SECTION] Wrapped and help texts

void draw_wrapped_text(std::string_view text, float wrap_pos_x)
{
    // ImGui's own wrapping also breaks after a full stop or a quote mark (splitting "2.0") and at the
    // blank of "100 %"; the lines are broken here and drawn unwrapped.
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const float width = ImGui::CalcWrapWidthForPos(ImGui::GetCursorScreenPos(), std::max(0.0f, wrap_pos_x));
    const std::string lines = wrap_text_lines(text, width, [font, size](std::string_view s) {
        return font->CalcTextSizeA(size, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
    });
    ImGui::PushTextWrapPos(-1.0f);
    ImGui::TextUnformatted(lines.c_str(), lines.c_str() + lines.size());
    ImGui::PopTextWrapPos();
}

void draw_translated_text_wrapped(const char* german) { draw_wrapped_text(translate(german)); }

void draw_help_text(const char* german)
{
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.588f, 0.588f, 0.604f, 1.0f));
    draw_translated_text_wrapped(german);
    ImGui::PopStyleColor();
}
