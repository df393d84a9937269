// Live view text: the lexical rules shared by its reader and its writer.
//
// [SECTION] Lines and fields
// [SECTION] Reading numbers
// [SECTION] Reading colours
// [SECTION] Writing numbers
//
// The text is one record per line (LF ends a line, a CR stays in the last field), fields separated by
// exactly one TAB, field 0 the record code. Everything here is independent of the C locale: numbers
// are scanned by our own grammar and converted with std::from_chars / std::to_chars, so a game or
// another add-on that calls setlocale cannot turn "1.5" into 1 or make us write "1,5".
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// [SECTION] Lines and fields

// The next line of `text` from `pos`: up to the next LF, or to the end when no LF follows. Advances
// `pos` past that LF. False once `pos` reached the end. Empty lines are returned too (callers skip them).
bool next_live_view_line(std::string_view text, size_t& pos, std::string_view& line);

// Splits a line at every TAB, keeping empty fields (a TAB at the end adds an empty last field). Stores
// at most `capacity` fields and returns how many it stored; the fields after the cap are dropped, so a
// line of millions of TABs costs no memory.
size_t split_live_view_fields(std::string_view line, std::string_view* fields, size_t capacity);

// [SECTION] Reading numbers

// Grammar: blanks (space, TAB, LF, VT, FF, CR) are skipped, then an optional "+" or "-", digits with an
// optional "." and fraction (at least one digit in all), an optional exponent ("e" or "E", an optional
// sign, at least one digit). Reading stops at the first byte that does not belong to the number; a
// field without a number reads 0. "inf", "nan" and hexadecimal forms are no numbers here.
//
// A number too large for a double saturates to the largest finite double of its sign, one too small
// reads 0; the result is always finite.
double read_live_view_number(std::string_view field);

// Truncation toward zero into the integer types. Values outside the type saturate at its bounds; a
// value that is not a number gives 0 (plain casts are undefined for both).
int32_t saturate_to_int32(double value);
int64_t saturate_to_int64(double value);

// The field types of the format, as a reader takes them.
inline double read_live_view_real(std::string_view field) { return read_live_view_number(field); }
inline int32_t read_live_view_int(std::string_view field) { return saturate_to_int32(read_live_view_number(field)); }
// An integer literal is converted exactly (a double would round ids above 2^53); anything with a
// fraction or an exponent goes through the double and is truncated.
int64_t read_live_view_int64(std::string_view field);
inline bool read_live_view_flag(std::string_view field) { return read_live_view_number(field) != 0.0; }

// The field at `index` of one record's fields (code included) read as a number; 0 when `index` is not
// below the number of fields.
double field_as_double(std::span<const std::string_view> fields, uint64_t index);

// [SECTION] Reading colours

// Grey 0xFFB4A096 (red 150, green 160, blue 180, opaque): what a missing or malformed colour reads as.
constexpr uint32_t k_live_view_fallback_colour = 0xFFB4A096u;

// "#" and three hexadecimal fields of at most two digits each (red, green, blue, either case) to an
// opaque colour with red in the low byte. A text of fewer than 7 bytes or without a leading "#" gives
// the fallback; a field the scan does not reach (it stops at the first field without a hexadecimal
// digit) keeps its fallback component.
uint32_t parse_hex_colour(std::string_view text);

// [SECTION] Writing numbers

// "%lld" and "%llu" without the C library's locale.
void append_integer_text(std::string& out, int64_t value);
void append_unsigned_text(std::string& out, uint64_t value);
// "%.1f": one decimal, "." as the point, the nearest representable decimal (halfway cases of the
// binary value go to even, as printf does). A value that is not finite is written as "0.0": the format
// has no spelling for it and a reader would take "inf" as 0 anyway.
void append_one_decimal_text(std::string& out, double value);
// The value as the reader will see it after it was written with one decimal.
double round_to_one_decimal(double value);
// The nearest integer, halfway cases to even (std::nearbyint under the default rounding mode).
double round_half_even(double value);
