// The lexical rules of the live view text: lines and fields, the number grammar with its saturation,
// colours, and number writing that ignores the C locale.
//
// [SECTION] Lines and fields
// [SECTION] Numbers
// [SECTION] Colours
// [SECTION] Writing numbers and the locale
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "liveview/live_view_format.h"

// [SECTION] Lines and fields

namespace {

// Pins down the lowest layer of the live view parser: cutting text into lines and fields, reading
// numbers and colours, and writing numbers. Two helpers turn the string views of the splitters
// into owned strings, so that whole results can be compared at once. Numbers and colours run as
// parameterized tests, where one row holds an input and its expected results. Malformed input is
// expected to give a defined value, such as a zero, a limit of the type or the fallback colour.
// The last test changes the locale of the whole process and has to put it back.
std::vector<std::string> lines_of(std::string_view text)
{
    std::vector<std::string> out;
    // The position is the only state between calls: the reader moves it past each line and returns
    // false at the end. A final LF therefore does not produce one more empty line.
    size_t pos = 0;
    std::string_view line;
    while (next_live_view_line(text, pos, line))
        out.emplace_back(line);
    return out;
}

// Capacity is the number of slots offered to the splitter, which returns how many it filled.
std::vector<std::string> fields_of(std::string_view line, size_t capacity = 64)
{
    std::vector<std::string_view> fields(capacity);
    const size_t n = split_live_view_fields(line, fields.data(), capacity);
    // Only the first n slots were written. They are copied into strings here, before the vector of
    // views goes away.
    return std::vector<std::string>(fields.begin(), fields.begin() + static_cast<ptrdiff_t>(n));
}

using Strings = std::vector<std::string>;

} // namespace

TEST(LiveViewLines, LfEndsALineAndCrStaysInIt)
{
    EXPECT_EQ(lines_of("a\nb\n"), (Strings{"a", "b"}));
    EXPECT_EQ(lines_of("a\nb"), (Strings{"a", "b"})) << "a last line without LF";
    EXPECT_EQ(lines_of("a\r\nb\r"), (Strings{"a\r", "b\r"}));
    EXPECT_EQ(lines_of("\n\na\n"), (Strings{"", "", "a"})) << "empty lines reach the caller, who skips them";
    EXPECT_EQ(lines_of(""), Strings{});
}

// A line has one field more than it has TABs, so even the empty line has one, empty field. A CR is
// ordinary content and stays in the last field.
TEST(LiveViewFields, EveryTabSeparatesAndEmptyFieldsCount)
{
    EXPECT_EQ(fields_of("R\t1\tName"), (Strings{"R", "1", "Name"}));
    EXPECT_EQ(fields_of("R\t\t2"), (Strings{"R", "", "2"}));
    EXPECT_EQ(fields_of("R\t"), (Strings{"R", ""})) << "a TAB at the end makes an empty last field";
    EXPECT_EQ(fields_of(""), (Strings{""}));
    EXPECT_EQ(fields_of("S\t1\tx\r"), (Strings{"S", "1", "x\r"}));
}

// What lies beyond the capacity is dropped, not joined to the last field: with two slots "a, b, c,
// d" ends in "b". The 100000 TABs would make 100001 fields, and eight are stored.
TEST(LiveViewFields, StopsAtTheCapacity)
{
    EXPECT_EQ(fields_of("a\tb\tc\td", 2), (Strings{"a", "b"}));
    const std::string many(100000, '\t');
    EXPECT_EQ(fields_of(many, 8).size(), 8u);
}

// [SECTION] Numbers

struct NumberCase {
    // One text with the value that each reader has to return for it. The flag has no column, since
    // it follows from real.
    const char* field;
    double real;
    int32_t int32;
    int64_t int64;
};

class LiveViewNumber : public ::testing::TestWithParam<NumberCase> {};

// The doubles are compared exactly, so the reader must return the double nearest to the text. The
// flag follows the real value and not the integer: "0.04" reads as integer 0 but as a set flag.
TEST_P(LiveViewNumber, ReadsByTheGrammarAndSaturates)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(read_live_view_real(c.field), c.real);
    EXPECT_EQ(read_live_view_int(c.field), c.int32);
    EXPECT_EQ(read_live_view_int64(c.field), c.int64);
    EXPECT_EQ(read_live_view_flag(c.field), c.real != 0.0);
}

constexpr double k_max_double = std::numeric_limits<double>::max();
constexpr int32_t k_i32_max = std::numeric_limits<int32_t>::max();
constexpr int32_t k_i32_min = std::numeric_limits<int32_t>::min();
constexpr int64_t k_i64_max = std::numeric_limits<int64_t>::max();
constexpr int64_t k_i64_min = std::numeric_limits<int64_t>::min();

// A number is the longest valid start of the field, and the rest is ignored: "5e+" reads 5, "1,5"
// reads 1, and "0x1F" reads 0 because it stops at the x. Integers drop the fraction towards zero,
// so "-12.9" gives -12. 9007199254740993 is 2^53 + 1, which a double rounds to ...992, so the
// 64-bit reader has to work on the digits themselves.
INSTANTIATE_TEST_SUITE_P(
    Fields, LiveViewNumber,
    ::testing::Values(
        NumberCase{"42", 42, 42, 42}, NumberCase{"-17", -17, -17, -17}, NumberCase{"+5", 5, 5, 5},
        NumberCase{"12.5", 12.5, 12, 12}, NumberCase{"-12.9", -12.9, -12, -12}, NumberCase{"0.04", 0.04, 0, 0},
        NumberCase{".5", 0.5, 0, 0}, NumberCase{"7.", 7, 7, 7}, NumberCase{"1.5e3", 1500, 1500, 1500},
        NumberCase{"2E-1", 0.2, 0, 0}, NumberCase{"  3", 3, 3, 3}, NumberCase{"\r\v 8", 8, 8, 8},
        NumberCase{"9\r", 9, 9, 9}, NumberCase{"123abc", 123, 123, 123}, NumberCase{"5e", 5, 5, 5},
        NumberCase{"5e+", 5, 5, 5}, NumberCase{"1.2.3", 1.2, 1, 1}, NumberCase{"1,5", 1, 1, 1},
        NumberCase{"", 0, 0, 0}, NumberCase{"abc", 0, 0, 0}, NumberCase{"-", 0, 0, 0}, NumberCase{".", 0, 0, 0},
        NumberCase{"-.", 0, 0, 0}, NumberCase{"e5", 0, 0, 0}, NumberCase{"0x1F", 0, 0, 0},
        // Not numbers in this grammar: the C conversion would give infinities and NaN here.
        NumberCase{"inf", 0, 0, 0}, NumberCase{"-infinity", 0, 0, 0}, NumberCase{"nan", 0, 0, 0},
        // Outside the range of the type: saturated, never undefined.
        NumberCase{"1e300", 1e300, k_i32_max, k_i64_max}, NumberCase{"-1e300", -1e300, k_i32_min, k_i64_min},
        NumberCase{"1e999", k_max_double, k_i32_max, k_i64_max},
        NumberCase{"-1e99999999999999999999", -k_max_double, k_i32_min, k_i64_min},
        NumberCase{"1e-999", 0, 0, 0}, NumberCase{"0.0000e99999", 0, 0, 0},
        NumberCase{"2147483648", 2147483648.0, k_i32_max, 2147483648LL},
        NumberCase{"-2147483649", -2147483649.0, k_i32_min, -2147483649LL},
        NumberCase{"2147483647.9", 2147483647.9, k_i32_max, 2147483647},
        // 64-bit integers are read exactly: through a double these would lose their last digits.
        NumberCase{"9007199254740993", 9007199254740993.0, k_i32_max, 9007199254740993LL},
        NumberCase{"9223372036854775807", 9223372036854775807.0, k_i32_max, k_i64_max},
        NumberCase{"9223372036854775808", 9223372036854775808.0, k_i32_max, k_i64_max},
        NumberCase{"-9223372036854775808", -9223372036854775808.0, k_i32_min, k_i64_min},
        NumberCase{"99999999999999999999999", 1e23, k_i32_max, k_i64_max},
        NumberCase{"-0", 0, 0, 0}));

// Converting a double that does not fit the integer type is undefined in C++, so the range has to
// be tested before the cast. NaN fails every ordered comparison and needs its own answer, 0.
// 9.3e18 lies just above the 64-bit limit of about 9.22e18, while -2^63 is exactly the lowest
// value that fits.
TEST(LiveViewNumber, SaturationOfConversions)
{
    EXPECT_EQ(saturate_to_int32(std::numeric_limits<double>::infinity()), k_i32_max);
    EXPECT_EQ(saturate_to_int32(-std::numeric_limits<double>::infinity()), k_i32_min);
    EXPECT_EQ(saturate_to_int32(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(saturate_to_int64(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(saturate_to_int64(9.3e18), k_i64_max);
    EXPECT_EQ(saturate_to_int64(-9223372036854775808.0), k_i64_min);
    EXPECT_EQ(saturate_to_int32(-2147483648.7), k_i32_min);
}

// Index 3 is the first one past the three fields. The largest index is there because a bounds
// check that adds one to it would wrap around to 0 and let it through.
TEST(LiveViewNumber, FieldAsDoubleOutsideTheRecordIsZero)
{
    const std::string_view fields[] = {"R", "12.5", "x"};
    EXPECT_EQ(field_as_double(fields, 0), 0.0);
    EXPECT_EQ(field_as_double(fields, 1), 12.5);
    EXPECT_EQ(field_as_double(fields, 2), 0.0);
    EXPECT_EQ(field_as_double(fields, 3), 0.0);
    EXPECT_EQ(field_as_double(fields, 4), 0.0);
    EXPECT_EQ(field_as_double(fields, std::numeric_limits<uint64_t>::max()), 0.0);
}

// [SECTION] Colours

struct ColourCase {
    // A view with its own length, because one case has a zero byte in the middle of the field.
    std::string_view text;
    // Alpha is the top byte, followed by blue, green and red, so the text order is reversed:
    // "#72C1D9" becomes 0xFFD9C172.
    uint32_t colour;
};

class LiveViewColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(LiveViewColour, ReadsRedGreenBlueIntoAnOpaqueColour)
{
    EXPECT_EQ(parse_hex_colour(GetParam().text), GetParam().colour) << GetParam().text;
}

// Fewer than seven bytes, a missing "#" or an unreadable red give the fallback colour. If a later
// channel fails, the ones already read stay, and the rest keep A0 for green and B4 for blue. In "#
// 1FFFF" the blank does not count towards the two bytes of a channel: red is 1F, green FF, and
// blue gets the single F. In "#-f-f-f" each channel is -15, whose low byte is F1. The last literal
// is split because "\034" would be one octal escape.
INSTANTIATE_TEST_SUITE_P(
    Fields, LiveViewColour,
    ::testing::Values(ColourCase{"#72C1D9", 0xFFD9C172}, ColourCase{"#9aa3b5", 0xFFB5A39A},
                      ColourCase{"#000000", 0xFF000000}, ColourCase{"#FFFFFF\r", 0xFFFFFFFF},
                      ColourCase{"#123456789", 0xFF563412},
                      // "#12" and four letters that are no hexadecimal digits: red only.
                      ColourCase{"#12zzzz", 0xFFB4A012}, ColourCase{"#1234zz", 0xFFB43412},
                      // A one-digit field ends at the next byte that is no digit.
                      ColourCase{"#1g2233", 0xFFB4A001}, ColourCase{"#zzzzzz", k_live_view_fallback_colour},
                      ColourCase{"#abc", k_live_view_fallback_colour}, ColourCase{"#abcde", k_live_view_fallback_colour},
                      ColourCase{"72C1D9", k_live_view_fallback_colour}, ColourCase{"x72C1D9", k_live_view_fallback_colour},
                      ColourCase{"", k_live_view_fallback_colour},
                      // Read as a "%02x" scan reads: blanks before a field, a sign and "0x" count as
                      // the field's bytes, a negative field keeps its low byte, "0x" alone reads 0.
                      ColourCase{"#-1FFFF", 0xFFFFFFFF}, ColourCase{"# 1FFFF", 0xFF0FFF1F},
                      ColourCase{"#\t12 34\r56", 0xFF563412}, ColourCase{"#1 2 3 ", 0xFF030201},
                      ColourCase{"#+a+b+c", 0xFF0C0B0A}, ColourCase{"#-f-f-f", 0xFFF1F1F1},
                      ColourCase{"#0x1020304", 0xFF201000}, ColourCase{"#0X0x0x", 0xFF000000},
                      ColourCase{"#-0x1234", 0xFFB4A000}, ColourCase{"#0xzzzz", 0xFFB4A000},
                      ColourCase{"#- 1234", k_live_view_fallback_colour},
                      ColourCase{std::string_view("#12\0" "3456", 8), 0xFFB4A012}));

// [SECTION] Writing numbers and the locale

TEST(LiveViewWriting, IntegersAndOneDecimal)
{
    // The writers append and do not clear, so one string collects all results, with bars between
    // them. An infinity is written as 0.0, which keeps the output readable by the number grammar
    // above.
    std::string out;
    append_integer_text(out, -1234567890123LL);
    out += '|';
    append_unsigned_text(out, 18446744073709551615ULL);
    out += '|';
    append_one_decimal_text(out, 12.34);
    out += '|';
    append_one_decimal_text(out, 0.25); // exactly halfway: to even, as printf
    out += '|';
    append_one_decimal_text(out, 0.35); // the double lies below 0.35
    out += '|';
    append_one_decimal_text(out, -0.04);
    out += '|';
    append_one_decimal_text(out, std::numeric_limits<double>::infinity());
    EXPECT_EQ(out, "-1234567890123|18446744073709551615|12.3|0.2|0.3|-0.0|0.0");
    std::string big;
    append_one_decimal_text(big, k_max_double);
    // The largest double has 309 digits before the point; with ".0" that makes 311 characters.
    // Reading them back must give the same double.
    EXPECT_EQ(big.size(), 311u);
    EXPECT_EQ(read_live_view_real(big), k_max_double);
}

// A tie goes to the even neighbour: 2.5 to 2, but 3.5 to 4. 2.4999 is no tie and simply goes to
// the nearer 2.
TEST(LiveViewWriting, RoundingHelpers)
{
    EXPECT_EQ(round_to_one_decimal(33.333333), 33.3);
    EXPECT_EQ(round_to_one_decimal(66.66), 66.7);
    EXPECT_EQ(round_half_even(2.5), 2.0);
    EXPECT_EQ(round_half_even(3.5), 4.0);
    EXPECT_EQ(round_half_even(-2.5), -2.0);
    EXPECT_EQ(round_half_even(2.4999), 2.0);
}

TEST(LiveViewWriting, IgnoresACommaLocale)
{
    // The name of a German locale differs between systems. setlocale returns null for an unknown
    // name and changes nothing, so the first name that works is used.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252", "German"};
    const char* chosen = nullptr;
    for (const char* name : names)
        if (std::setlocale(LC_NUMERIC, name)) {
            chosen = name;
            break;
        }
    if (!chosen)
        GTEST_SKIP() << "no German locale installed";
    std::string out;
    append_one_decimal_text(out, 1.5);
    const double back = read_live_view_real("2.5");
    // Under this locale a C conversion would accept the comma and return 2.5. A result of 2 shows
    // that the comma ended the number.
    const double comma = read_live_view_real("2,5");
    // The locale belongs to the whole process, so it goes back to "C" before the checks, and the
    // later tests do not inherit it. The skip above needs no reset, since no setlocale call
    // succeeded there.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(out, "1.5") << chosen;
    EXPECT_EQ(back, 2.5) << chosen;
    EXPECT_EQ(comma, 2.0) << chosen;
}
