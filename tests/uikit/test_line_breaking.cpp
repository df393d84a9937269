// Where wrap_text_lines breaks a line: at blanks, between Chinese characters but not before a closing
// mark nor after an opening one, never between a number and its unit; the wrapped and help texts
// drawn with its breaks in a headless frame.
#include "tests/meter/headless_frame.h"

#include <string_view>

#include "uikit/line_breaking.h"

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
        // Texts of the Chinese table. The full-width comma stays with the character before it, so
        // the line ends one character early rather than starting with "，".
        {"你自己的伤害直接来自游戏，而不是经", 36, "你自己的伤害直接来自游\n戏，而不是经"},
        // A number keeps the character after it ("3设", "100个"); before a number and after a
        // closing mark a line may break, so lines run full.
        {"你为等级1-3设置的图片将被替换。", 15, "你为等级\n1-3设置的图\n片将被替\n换。"},
        {"配置列表已满（100个）– 请先删除一个", 24, "配置列表已满\n（100个）– 请先\n删除一个"},
        {"图片1起始", 7, "图片\n1起始"},
        {"紧凑：你的首领 DPS、占小队伤害的比例", 18, "紧凑：你的首\n领 DPS、占小\n队伤害的比例"},
        {"文件名为 stage1.png 至 stage3.png。", 14, "文件名为\nstage1.png 至\nstage3.png。"},
        // A Chinese name with Latin in it, without blanks.
        {"基于arcdps和Nexus", 12, "基于arcdps\n和Nexus"},
        // A word wider than the line is broken, not cut; a line break in the text stays.
        {"Kampfeintritt ab", 6, "Kampfe\nintrit\nt ab"},
        // Broken so, it still starts no line with a closing mark nor ends one with an opening mark.
        {"至 stage3.png。", 12, "至\nstage3.pn\ng。"},
        {"目录（%APPDATA%）", 12, "目录\n（%APPDATA\n%）"},
        {"abcdefghij(klm", 11, "abcdefghij\n(klm"},
        {"eins\nzwei drei", 9, "eins\nzwei drei"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrap_text_lines(c.text, c.width, bytes), c.lines) << c.text;
}

// [SECTION] Wrapped and help texts

using WindowStyleTest = HeadlessFrame;

TEST_F(WindowStyleTest, HelpTextIsGreyAndWrapsAtTheWindowEdge)
{
    begin_frame(ImVec2(120, 300));
    const int before = vertex_count();
    draw_help_text("Eingeschaltet gelten Änderungen an Liste, Fenster und Boons sofort für alle Fenster.");
    EXPECT_GT(vertices_with_colour(before, 0xff9a9696), 0);
    EXPECT_GT(ImGui::GetItemRectSize().y, 2.5f * ImGui::GetTextLineHeight()); // several lines
    EXPECT_LE(ImGui::GetItemRectMax().x, ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x + 1.0f);
    end_frame();
}

TEST_F(WindowStyleTest, WrappedTranslationStaysInsideTheWindow)
{
    begin_frame(ImVec2(200, 400));
    draw_translated_text_wrapped("Bei 0 % siehst du nur die Balken – Titelleiste und Knöpfe erscheinen beim Drüberfahren.");
    const ImVec2 size = ImGui::GetItemRectSize();
    const float line = ImGui::GetTextLineHeight();
    end_frame();
    EXPECT_LE(size.x, 200.0f);
    EXPECT_GT(size.y, 2 * line);
}
