// The three UI text tables: sizes, order, unique keys, placeholders and the rows other code relies on.
//
// [SECTION] Helpers
// [SECTION] Shape of the tables
// [SECTION] Placeholders
// [SECTION] Fixed rows
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "core/ui_text.h"

// [SECTION] Helpers

namespace {

// Counts only the exact pair {}, so a form such as {0} is not counted. The search goes on two
// characters after each hit: "Strips: {} ({})" gives 2.
size_t count_placeholders(std::string_view s)
{
    size_t n = 0;
    for (size_t at = s.find("{}"); at != std::string_view::npos; at = s.find("{}", at + 2)) ++n;
    return n;
}

// The German texts whose English display is the German word itself, in table order.
const std::vector<std::string> k_shown_in_german = {
    "Boons", "Boss", "Design", "Squad", "Skills", "Breakbar", "Phase", "Phase {}", "Downs", "max",
    "Top 5", "Top 10", "Name", "Account", "Streamer", "Minimal", "Boons:", "Classic / Zevuzizuvo:",
    "Design:", "Text", "Zevuzizuvo:", "Version", "Tooltips", "Info", "NM / CM (Wingman)", "Skill", "Max",
    "Trash", "Down", "Strips {}", "Buff", "Cleanses", "Strips", "Cleanse", "Strip", "Strips: {} ({})",
    "Raid", "Utility {}/{}", "Utility", "normal", "Download:", "Fairy:",
};

// Compares the contents and not the pointers, and returns the first row that matches, or null when
// the table has no such key. The result points into the table itself. Every key up to the match
// must be non-null, since the comparison reads it.
const UiTextPair* find_row(const UiTextPair* table, size_t count, std::string_view german)
{
    for (size_t i = 0; i < count; ++i)
        if (german == table[i].german) return &table[i];
    return nullptr;
}

} // namespace

// [SECTION] Shape of the tables

TEST(UiTextTables, EveryRowIsFilledAndEveryKeyIsUnique)
{
    // The name is there for the failure messages, which would otherwise not say which of the two
    // tables a row belongs to.
    struct Table {
        const char* name;
        const UiTextPair* rows;
        size_t count;
    };
    for (const Table& t : {Table{"zh", k_chinese_text_table, k_chinese_text_table_size},
                           Table{"en", k_english_text_table, k_english_text_table_size}}) {
        std::set<std::string_view> keys;
        for (size_t i = 0; i < t.count; ++i) {
            // Both pointers are asserted before they are used: the checks below read the first
            // character and build a string_view, and neither may be done with a null pointer.
            ASSERT_NE(t.rows[i].german, nullptr) << t.name << " row " << i;
            ASSERT_NE(t.rows[i].text, nullptr) << t.name << " row " << i;
            EXPECT_NE(t.rows[i].text[0], '\0') << t.name << " row " << i;
            // insert reports false in second when an equal text is already in the set, so a
            // repeated key fails at its second row and is named in the message.
            EXPECT_TRUE(keys.insert(t.rows[i].german).second) << t.name << " twice: " << t.rows[i].german;
        }
    }
    std::set<std::string_view> german;
    for (const char* s : k_german_source_texts) {
        ASSERT_NE(s, nullptr);
        EXPECT_NE(s[0], '\0');
        EXPECT_TRUE(german.insert(s).second) << "German text twice: " << s;
    }
    // A fixed total, so adding or removing a German text has to be matched here; the last valid
    // row is 713, which OrderAnchors also checks.
    EXPECT_EQ(german.size(), 714u);
}

TEST(UiTextTables, ChineseFollowsTheGermanTextsRowByRow)
{
    // This has to stop the test when it fails, because the loop reads the Chinese table with the
    // German count.
    ASSERT_EQ(k_chinese_text_table_size, k_german_source_text_count);
    for (size_t i = 0; i < k_german_source_text_count; ++i)
        EXPECT_STREQ(k_chinese_text_table[i].german, k_german_source_texts[i]) << "row " << i;
}

TEST(UiTextTables, EnglishIsTheGermanOrderLessTheTextsShownInGerman)
{
    // Each German text is either an English row or one of the 42 names in k_shown_in_german, which
    // leaves 672 English rows for 714 German texts.
    ASSERT_EQ(k_english_text_table_size + k_shown_in_german.size(), k_german_source_text_count);
    // Two positions move through two lists while the German texts are walked once: en is the next
    // English row expected, skipped the next text expected to have no row. Each German text moves
    // exactly one of them on.
    size_t en = 0;
    size_t skipped = 0;
    for (size_t i = 0; i < k_german_source_text_count; ++i) {
        const std::string_view de = k_german_source_texts[i];
        // The bound is tested before the list is read, since skipped stands one past the end once
        // all names are used. Only the next name is compared, so a name listed out of order is
        // never skipped and shows as a mismatch with the English row.
        if (skipped < k_shown_in_german.size() && de == k_shown_in_german[skipped]) {
            ++skipped;
            continue;
        }
        // Stops before a read past the end of the English table.
        ASSERT_LT(en, k_english_text_table_size);
        EXPECT_EQ(de, k_english_text_table[en].german) << "English row " << en;
        ++en;
    }
    // Both positions must have reached their ends; a name left over means that its German text is
    // missing or stands elsewhere in the order.
    EXPECT_EQ(skipped, k_shown_in_german.size()) << "texts shown in German missing or out of order";
    EXPECT_EQ(en, k_english_text_table_size);
}

TEST(UiTextTables, OrderAnchors)
{
    // Fixed rows spread over the table, counted from 0. Inserting or removing one text shifts
    // every later row, so the first anchor that fails shows roughly where the order changed.
    EXPECT_STREQ(k_german_source_texts[0], "Live-Meter");
    EXPECT_STREQ(k_german_source_texts[9], "Stufe {} ab {}");
    EXPECT_STREQ(k_german_source_texts[18], "← Zurück");
    EXPECT_STREQ(k_german_source_texts[40],
                 "Tastenkürzel zum Ein-/Ausblenden: in Nexus unter Tastenkürzel → QEL Kestrix");
    EXPECT_STREQ(k_german_source_texts[120], "leicht");
    EXPECT_STREQ(k_german_source_texts[200], "einheitlich");
    // Compared with the named constant and not with a literal, so the row and the constant must
    // keep the same wording.
    EXPECT_STREQ(k_german_source_texts[405], k_text_details_design_label);
    EXPECT_STREQ(k_german_source_texts[480], "Alle Verbindungen lösen");
    EXPECT_STREQ(k_german_source_texts[520], "Cleanses {} (+{} selbst)");
    EXPECT_STREQ(k_german_source_texts[624], "Profil-Liste voll (100) – bitte erst eines löschen");
    EXPECT_STREQ(k_german_source_texts[691],
                 "Für Chinesisch fehlt die Windows-Schrift Microsoft YaHei (msyh.ttc) – das Addon bleibt auf Englisch.");
    // Only the opening is compared, as this text goes on after it.
    EXPECT_TRUE(std::string_view(k_german_source_texts[709]).starts_with("Farben der Boon-Tabelle für dieses Fenster."));
    EXPECT_STREQ(k_german_source_texts[711], "{} Spieler");
    EXPECT_STREQ(k_german_source_texts[712], k_settings_not_written_text);
    EXPECT_STREQ(k_german_source_texts[713], "Profil übernommen – Wert von {} abgelehnt");
}

// [SECTION] Placeholders

TEST(UiTextTables, EveryTranslationHasTheGermanPlaceholderCount)
{
    // A translation with fewer placeholders would lose a value and one with more would have
    // nothing to fill in. Only the number is compared, not the order: "Stufe {} ab {}" and its
    // Chinese text both have 2.
    for (size_t i = 0; i < k_chinese_text_table_size; ++i) {
        const UiTextPair& r = k_chinese_text_table[i];
        EXPECT_EQ(count_placeholders(r.text), count_placeholders(r.german)) << r.german << " -> " << r.text;
    }
    for (size_t i = 0; i < k_english_text_table_size; ++i) {
        const UiTextPair& r = k_english_text_table[i];
        EXPECT_EQ(count_placeholders(r.text), count_placeholders(r.german)) << r.german << " -> " << r.text;
    }
}

TEST(UiTextTables, EveryKeyIsAGermanSourceText)
{
    // The set holds views into the German array, so the lookups below compare contents without
    // copying the texts.
    std::set<std::string_view> german(std::begin(k_german_source_texts), std::end(k_german_source_texts));
    for (const UiTextPair& r : k_english_text_table) EXPECT_TRUE(german.count(r.german)) << r.german;
    for (const UiTextPair& r : k_chinese_text_table) EXPECT_TRUE(german.count(r.german)) << r.german;
    // These texts are used through constants, so one that is reworded in just one of the two
    // places would no longer be found among the German texts.
    for (const char* own : {k_text_details_design_label, k_text_details_bar_style_label,
                            k_text_details_notice_heading, k_text_details_notice_line,
                            k_text_details_design_description, k_text_details_buttons_heading,
                            k_text_narrow_font_group, k_text_row_height_help, k_text_row_height_help_shared,
                            k_text_class_colour_names_help, k_text_window_colour_help, k_text_top_skills_help,
                            k_text_about, k_text_about_short, k_text_all_windows_help,
                            k_text_fairy_design_description})
        EXPECT_TRUE(german.count(own)) << own;
}

// [SECTION] Fixed rows

TEST(UiTextTables, FixedRowsAsStored)
{
    struct Row {
        const char* german;
        const char* english; // null: no English row
        const char* chinese;
    };
    // A sample of finished rows, written out in full so that a changed translation shows. It mixes
    // plain words, texts with placeholders, texts with characters outside ASCII, and two texts
    // without an English row.
    const Row rows[] = {
        {"Live-Meter", "Live meter", "实时统计"},
        {"Schaden", "Damage", "伤害"},
        {"Gesamt", "Total", "总计"},
        {"Boss", nullptr, "首领"},
        {"Stufe {} ab {}", "Stage {} from {}", "等级{}（{}起）"},
        {"Median-Kill ({}) {}", "Median kill ({}) {}", "中位击杀（{}）{}"},
        {"Warte auf Daten aus dem Spiel …", "Waiting for data from the game …", "等待游戏数据 …"},
        {"← Zurück", "← Back", "← 返回"},
        {"Keine Verbindung zum QEL Dravenloom – läuft das Programm?",
         "No connection to QEL Dravenloom – is the program running?", "未连接到 QEL Dravenloom – 程序是否在运行？"},
        {"Vorlage {} übernommen", "Template {} applied", "已应用模板{}"},
        {"Kommandeur", "Commander", "指挥官"},
        {"Streamer", nullptr, "主播"},
        {"Profil übernommen", "Profile applied", "已应用配置"},
        {"Kein QEL-Profil in der Zwischenablage", "No QEL profile in the clipboard", "剪贴板中没有 QEL 配置"},
        {"Importiert", "Imported", "已导入"},
        {"Profil-Liste voll (100) – bitte erst eines löschen", "Profile list full (100) – please delete one first",
         "配置列表已满（100个）– 请先删除一个"},
    };
    for (const Row& r : rows) {
        const UiTextPair* zh = find_row(k_chinese_text_table, k_chinese_text_table_size, r.german);
        // Must stop the test when the row is missing, because the next line reads through the
        // pointer.
        ASSERT_NE(zh, nullptr) << r.german;
        EXPECT_STREQ(zh->text, r.chinese);
        const UiTextPair* en = find_row(k_english_text_table, k_english_text_table_size, r.german);
        if (r.english) {
            ASSERT_NE(en, nullptr) << r.german;
            EXPECT_STREQ(en->text, r.english);
        } else {
            // For "Boss" and "Streamer" the absence is itself the rule: an English row equal to
            // the German text would be wrong here, and both names are listed in k_shown_in_german.
            EXPECT_EQ(en, nullptr) << r.german;
        }
    }
}
