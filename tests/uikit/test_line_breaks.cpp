// Where wrap_text_lines breaks a line: at blanks, between Chinese characters but not before a closing
// mark nor after an opening one, never between a number and its unit.
#include <gtest/gtest.h>

#include <string_view>

#include "uikit/drawing_kit.h"

// The break rules on their own, with every character as wide as its bytes: Chinese breaks between
// characters, but not before closing marks nor after opening ones, and a number keeps its unit.
TEST(LineBreaks, BreakRules)
{
    const auto bytes = [](std::string_view s) { return static_cast<float>(s.size()); };
    struct Case {
        const char* text;
        float width;
        const char* lines;
    };
    const Case cases[] = {
        {"green from 100 %, red below 75 %)", 16, "green from\n100 %, red below\n75 %)"},
        {"Boss 3 s lang keinen", 6, "Boss\n3 s\nlang\nkeinen"},
        {"in den letzten 5 Sekunden", 12, "in den\nletzten\n5 Sekunden"},
        {"Top 5/10 bleibt", 9, "Top 5/10\nbleibt"},
        // 结尾（悬停）。: never a line that starts with "）" or "。", nor one that ends with "（".
        {"\xE7\xBB\x93\xE5\xB0\xBE\xEF\xBC\x88\xE6\x82\xAC\xE5\x81\x9C\xEF\xBC\x89\xE3\x80\x82", 9,
         "\xE7\xBB\x93\xE5\xB0\xBE\n\xEF\xBC\x88\xE6\x82\xAC\n\xE5\x81\x9C\xEF\xBC\x89\xE3\x80\x82"},
        // 缩小到 80 %。 and 3 秒未: the unit after a blank, the Chinese counter after a number.
        {"\xE7\xBC\xA9\xE5\xB0\x8F\xE5\x88\xB0 80 %\xE3\x80\x82", 9, "\xE7\xBC\xA9\xE5\xB0\x8F\xE5\x88\xB0\n80 %\xE3\x80\x82"},
        {"3 \xE7\xA7\x92\xE6\x9C\xAA", 5, "3 \xE7\xA7\x92\n\xE6\x9C\xAA"},
        // A word wider than the line is broken, not cut; a line break in the text stays.
        {"Kampfeintritt ab", 6, "Kampfe\nintrit\nt ab"},
        {"eins\nzwei drei", 9, "eins\nzwei drei"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrap_text_lines(c.text, c.width, bytes), c.lines) << c.text;
}
