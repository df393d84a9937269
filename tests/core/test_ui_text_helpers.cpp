// The text helpers: the typography fold, the bounded line copy, the "{}" filling of
// format_translated, and drawing texts that look like printf conversions.
//
// [SECTION] Typography fold
// [SECTION] Bounded line copy
// [SECTION] Placeholders
// [SECTION] Drawing
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <imgui.h>

#include "core/ui_text.h"
#include "tools/loader/test_loader.h"

// [SECTION] Typography fold

struct FoldCase {
    const char* input;
    const char* expected;
};

class FoldTypography : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldTypography, ReplacesOnlyTheListedSequences)
{
    EXPECT_EQ(fold_typography_to_ascii(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FoldTypography,
    ::testing::Values(FoldCase{"Σ DPS", "S DPS"},                    // CE A3
                      FoldCase{"a – b — c", "a - b - c"},            // E2 80 93, E2 80 94
                      FoldCase{"Warte …", "Warte ..."},              // E2 80 A6
                      FoldCase{"„x“ ”y”", "\"x\" \"y\""},            // E2 80 9E, 9C, 9D
                      FoldCase{"← Zurück", "< Zurück"},              // E2 86 90
                      FoldCase{"Zahnrad → Optionen", "Zahnrad > Optionen"}, // E2 86 92
                      FoldCase{"≥ 90 %", ">= 90 %"},                 // E2 89 A5
                      FoldCase{"Trash · 3 × ‘a’ ’b’", "Trash · 3 × ‘a’ ’b’"}, // untouched
                      FoldCase{"伤害 – 总计", "伤害 - 总计"},
                      FoldCase{"end\xE2", "end\xE2"},                // lone E2 at the end
                      FoldCase{"end\xE2\x80", "end\xE2\x80"},        // E2 without two bytes after it
                      FoldCase{"end\xCE", "end\xCE"},
                      FoldCase{"\xCE\xA4", "\xCE\xA4"},              // other Greek letter
                      FoldCase{"\xE2\x80\x95", "\xE2\x80\x95"},      // horizontal bar, not a dash here
                      FoldCase{"", ""}));

TEST(FoldTypographyBytes, KeepsEmbeddedNulBytes)
{
    const std::string in("a\0–", 5);
    EXPECT_EQ(fold_typography_to_ascii(in), std::string("a\0-", 3));
}

// [SECTION] Bounded line copy

struct CopyCase {
    const char* src;
    size_t size;
    const char* expected;
};

class CopyLineBounded : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyLineBounded, CutsAtTheBufferAndTheFirstLineBreak)
{
    const CopyCase& c = GetParam();
    char buf[32];
    std::memset(buf, 'X', sizeof buf);
    copy_line_bounded(buf, c.size, c.src);
    EXPECT_STREQ(buf, c.expected);
    EXPECT_EQ(buf[c.size - 1], '\0');
    for (size_t i = std::strlen(c.src) < c.size ? std::strlen(c.src) : c.size - 1; i < c.size; ++i)
        EXPECT_EQ(buf[i], '\0') << "byte " << i << " not cleared";
    EXPECT_EQ(buf[c.size], 'X') << "wrote past the buffer";
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyLineBounded,
                         ::testing::Values(CopyCase{"abc\ndefg", 8, "abc"},
                                           CopyCase{"abcdefghijklmnopqrst", 8, "abcdefg"},
                                           CopyCase{"ab\r\ncd", 8, "ab"},
                                           CopyCase{"abcdefg\n", 8, "abcdefg"},
                                           CopyCase{"\nabc", 8, ""},
                                           CopyCase{"", 8, ""},
                                           CopyCase{"abc", 1, ""},
                                           CopyCase{"details", 12, "details"}));

TEST(CopyLineBoundedEdges, NullSourceGivesAnEmptyTextAndSizeZeroWritesNothing)
{
    char buf[4] = {'X', 'X', 'X', 'X'};
    copy_line_bounded(buf, 0, "abc");
    EXPECT_EQ(buf[0], 'X');
    copy_line_bounded(buf, sizeof buf, nullptr);
    EXPECT_STREQ(buf, "");
}

// [SECTION] Placeholders
// Texts outside every table come back as German, so these need no model or language.

TEST(FormatTranslated, FillsFirstThenTheFirstRemainingPlaceholder)
{
    EXPECT_EQ(format_translated("Probe {} ab {}", "2", "25k"), "Probe 2 ab 25k");
    // The first value's own "{}" is the first remaining one, so it receives the second value.
    EXPECT_EQ(format_translated("Probe {} ab {}", "a{}b", "X"), "Probe aXb ab {}");
    EXPECT_EQ(format_translated("Probe {} {} {}", "1", "2"), "Probe 1 2 {}");
    EXPECT_EQ(format_translated("Probe {}", "Name", ""), "Probe Name");
    EXPECT_EQ(format_translated("Ohne Platzhalter …", "1", "2"), "Ohne Platzhalter ...");
    // Values are inserted as they are: no folding and no second translation.
    EXPECT_EQ(format_translated("Probe {}", "–", ""), "Probe –");
}

// [SECTION] Drawing

TEST(DrawTranslatedText, PrintfLookalikeIsDrawnAsText)
{
    TestLoader* loader = test_loader_create(true);
    // A valid printf conversion ("% s" with a space flag) in a real German source text.
    const char* german = "Bei 0 % siehst du nur die Balken – Titelleiste und Knöpfe erscheinen beim Drüberfahren.";
    const std::string shown = translate(german);
    ImGui::NewFrame();
    ImGui::SetNextWindowSize(ImVec2(4000, 200));
    ImGui::Begin("text");
    draw_translated_text(german);
    const ImVec2 drawn = ImGui::GetItemRectSize();
    draw_plain_text("100 %d %s %n");
    const ImVec2 plain = ImGui::GetItemRectSize();
    ImGui::End();
    const float want = ImGui::CalcTextSize(shown.c_str()).x;
    const float want_plain = ImGui::CalcTextSize("100 %d %s %n").x;
    ImGui::Render();
    EXPECT_FLOAT_EQ(drawn.x, want);
    EXPECT_FLOAT_EQ(plain.x, want_plain);
    test_loader_destroy(loader);
}
