// Where a text's lines break: at blanks and, for Chinese, Japanese and Korean, between characters,
// by the marks' rules; and the wrapped and grey help texts drawn with those breaks.
//
// [SECTION] Wrapping
// [SECTION] Wrapped and help texts
#pragma once
#include <functional>
#include <string>
#include <string_view>

// [SECTION] Wrapping

// `text` with line breaks where the next piece would run past `width`: at blanks, and between two
// characters where one is Chinese, Japanese or Korean (never before a closing mark such as "，" or
// ")" nor after an opening one); never inside a number with its unit ("100 %", "3 s"). The blank at
// a break is dropped; a piece wider than `width` is broken between its characters, by the same marks'
// rule where the line leaves room for it.
std::string wrap_text_lines(std::string_view text, float width, const std::function<float(std::string_view)>& measure);

// [SECTION] Wrapped and help texts

// The translated German text wrapped at the window's right edge as draw_wrapped_text wraps it.
void draw_translated_text_wrapped(const char* german);
// The same in grey.
void draw_help_text(const char* german);
// `text` wrapped by wrap_text_lines at the window's right edge, or at `wrap_pos_x` (in the window's
// own coordinates, as ImGui::PushTextWrapPos takes it) when that is above 0: a tooltip grows to fit
// its text and has no edge of its own to wrap at.
void draw_wrapped_text(std::string_view text, float wrap_pos_x = 0.0f);
