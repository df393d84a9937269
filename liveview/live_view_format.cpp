// Live view text: lines, fields, the number grammar, colours and locale-free number writing.
//
// [SECTION] Lines and fields
// [SECTION] Reading numbers
// [SECTION] Reading colours
// [SECTION] Writing numbers
#include "liveview/live_view_format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

// [SECTION] Lines and fields

bool next_live_view_line(std::string_view text, size_t& pos, std::string_view& line)
{
    if (pos >= text.size())
        return false;
    const char* begin = text.data() + pos;
    const size_t rest = text.size() - pos;
    const void* lf = std::memchr(begin, '\n', rest);
    if (!lf) {
        line = std::string_view(begin, rest);
        pos = text.size();
        return true;
    }
    const size_t len = static_cast<size_t>(static_cast<const char*>(lf) - begin);
    line = std::string_view(begin, len);
    pos += len + 1;
    return true;
}

size_t split_live_view_fields(std::string_view line, std::string_view* fields, size_t capacity)
{
    size_t count = 0;
    size_t start = 0;
    while (count < capacity) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields[count++] = line.substr(start);
            break;
        }
        fields[count++] = line.substr(start, tab - start);
        start = tab + 1;
    }
    return count;
}

// [SECTION] Reading numbers

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// What the prefix scan found: the number's bytes without its sign, and enough about its digits to
// tell an overflow from an underflow when std::from_chars reports the value out of range.
struct NumberScan {
    bool found = false;
    bool negative = false;
    bool integral = true; // no "." and no exponent
    const char* begin = nullptr; // first byte after the sign
    const char* end = nullptr;
    int64_t magnitude = 0; // decimal exponent of the first significant digit (only when out of range)
};

NumberScan scan_number(std::string_view field)
{
    NumberScan s;
    const char* p = field.data();
    const char* const end = p + field.size();
    while (p < end && is_blank(*p))
        ++p;
    if (p < end && (*p == '+' || *p == '-')) {
        s.negative = *p == '-';
        ++p;
    }
    s.begin = p;
    int64_t int_significant = 0; // integer digits after the leading zeros
    int64_t fraction_zeros = 0;  // fraction zeros before the first other digit
    bool fraction_nonzero = false;
    size_t digits = 0;
    while (p < end && is_digit(*p)) {
        if (int_significant > 0 || *p != '0')
            ++int_significant;
        ++digits;
        ++p;
    }
    if (p < end && *p == '.') {
        const char* dot = p++;
        while (p < end && is_digit(*p)) {
            if (!fraction_nonzero) {
                if (*p == '0')
                    ++fraction_zeros;
                else
                    fraction_nonzero = true;
            }
            ++digits;
            ++p;
        }
        if (digits == 0)
            p = dot; // "." alone, or "-.", is no number
        else
            s.integral = false;
    }
    if (digits == 0)
        return s;
    int64_t exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool exp_negative = false;
        if (q < end && (*q == '+' || *q == '-')) {
            exp_negative = *q == '-';
            ++q;
        }
        if (q < end && is_digit(*q)) {
            while (q < end && is_digit(*q)) {
                if (exponent < 1'000'000'000) // far beyond any double; keeps the sum below from overflowing
                    exponent = exponent * 10 + (*q - '0');
                ++q;
            }
            if (exp_negative)
                exponent = -exponent;
            p = q;
            s.integral = false;
        }
    }
    s.found = true;
    s.end = p;
    if (int_significant > 0)
        s.magnitude = int_significant - 1 + exponent;
    else
        s.magnitude = -(fraction_zeros + 1) + exponent;
    return s;
}

double convert_scanned(const NumberScan& s)
{
    double value = 0.0;
    const auto result = std::from_chars(s.begin, s.end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone here; decide by the size of the number as written.
        value = s.magnitude > 0 ? std::numeric_limits<double>::max() : 0.0;
    } else if (result.ec != std::errc() || !std::isfinite(value)) {
        value = 0.0;
    }
    return s.negative ? -value : value;
}

} // namespace

double read_live_view_number(std::string_view field)
{
    const NumberScan s = scan_number(field);
    if (!s.found)
        return 0.0;
    return convert_scanned(s);
}

int32_t saturate_to_int32(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483649.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int64_t saturate_to_int64(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (value < -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

int64_t read_live_view_int64(std::string_view field)
{
    const NumberScan s = scan_number(field);
    if (!s.found)
        return 0;
    if (!s.integral)
        return saturate_to_int64(convert_scanned(s));
    uint64_t magnitude = 0;
    const auto result = std::from_chars(s.begin, s.end, magnitude, 10);
    const bool too_large = result.ec == std::errc::result_out_of_range;
    if (s.negative) {
        if (too_large || magnitude > uint64_t{1} << 63)
            return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(0 - magnitude); // two's complement; 2^63 gives the minimum
    }
    if (too_large || magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(magnitude);
}

double field_as_double(std::span<const std::string_view> fields, uint64_t index)
{
    if (index >= fields.size())
        return 0.0;
    return read_live_view_number(fields[static_cast<size_t>(index)]);
}

// [SECTION] Reading colours

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Read as sscanf("%02x%02x%02x") reads the bytes after "#", since the companion reads colours that way:
// each field skips leading blanks, then takes up to two bytes of an optional sign, an optional "0x"
// and hexadecimal digits; a field with no digit ends the scan. A NUL ends the text as it ends a C
// string. A negative field keeps only its low byte (the scan's unsigned result would spill into the
// other channels).
uint32_t parse_hex_colour(std::string_view text)
{
    uint32_t component[3] = {150, 160, 180};
    if (text.size() < 7 || text[0] != '#')
        return k_live_view_fallback_colour;
    const std::string_view rest = text.substr(1, text.find('\0', 1) - 1);
    size_t p = 0;
    const auto at = [&](size_t i) { return i < rest.size() ? rest[i] : '\0'; };
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    for (uint32_t& c : component) {
        while (blank(at(p)))
            ++p;
        int width = 2;
        bool negative = false;
        bool digits = false;
        uint32_t value = 0;
        if (at(p) == '-' || at(p) == '+') {
            negative = at(p) == '-';
            ++p;
            --width;
        }
        if (width > 0 && at(p) == '0') {
            digits = true;
            ++p;
            --width;
            if (width > 0 && (at(p) == 'x' || at(p) == 'X')) {
                ++p;
                --width;
            }
        }
        for (; width > 0 && hex_value(at(p)) >= 0; ++p, --width) {
            value = value * 16 + static_cast<uint32_t>(hex_value(at(p)));
            digits = true;
        }
        if (!digits)
            break;
        c = (negative ? 0u - value : value) & 0xFFu;
    }
    return 0xFF000000u | (component[2] << 16) | (component[1] << 8) | component[0];
}

// [SECTION] Writing numbers

void append_integer_text(std::string& out, int64_t value)
{
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

void append_unsigned_text(std::string& out, uint64_t value)
{
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

namespace {

// The largest double has 309 integer digits; with sign, point and one decimal this fits.
constexpr size_t k_one_decimal_capacity = 320;

size_t format_one_decimal(char (&buf)[k_one_decimal_capacity], double value)
{
    if (!std::isfinite(value)) {
        std::memcpy(buf, "0.0", 3);
        return 3;
    }
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    return static_cast<size_t>(result.ptr - buf);
}

} // namespace

void append_one_decimal_text(std::string& out, double value)
{
    char buf[k_one_decimal_capacity];
    out.append(buf, format_one_decimal(buf, value));
}

double round_to_one_decimal(double value)
{
    char buf[k_one_decimal_capacity];
    return read_live_view_number(std::string_view(buf, format_one_decimal(buf, value)));
}

double round_half_even(double value) { return std::nearbyint(value); }
