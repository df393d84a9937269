// translate and format_translated: the order Chinese, label override, English, German, for the
// model of the window being drawn.
//
// [SECTION] Fixture
// [SECTION] Lookup order
// [SECTION] Folding of the results
// [SECTION] Templates
#include <gtest/gtest.h>

#include <string>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/ui_text.h"

// [SECTION] Fixture

namespace {

// Sets the language, the font state and the model of the window being drawn, and puts them back.
class Lookup : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        g_settings.lang = 0;
        g_ui_language_chinese = 0;
        set_chinese_font_active_for_test(-1);
        g_live_view.label_overrides.clear();
        g_live_view.ui_non_german = 0;
    }
    static void chinese(int32_t lang, bool font)
    {
        g_settings.lang = lang;
        set_chinese_font_active_for_test(font ? 1 : 0);
    }
};

} // namespace

// [SECTION] Lookup order

TEST_F(Lookup, EnglishFollowsOnlyTheModelFlag)
{
    for (int32_t lang : {0, 1, 2}) {
        g_settings.lang = lang;
        g_live_view.ui_non_german = 0;
        EXPECT_EQ(translate("Schaden"), "Schaden") << "lang " << lang;
        g_live_view.ui_non_german = 1;
        EXPECT_EQ(translate("Schaden"), "Damage") << "lang " << lang;
    }
}

TEST_F(Lookup, ChineseNeedsTheLanguageAndAnActiveFont)
{
    g_live_view.ui_non_german = 1;
    chinese(3, false);
    EXPECT_EQ(translate("Schaden"), "Damage");
    chinese(3, true);
    EXPECT_EQ(translate("Schaden"), "伤害");
    // Automatic: only on a Chinese Windows interface (the cached answer).
    chinese(0, true);
    g_ui_language_chinese = 0;
    EXPECT_EQ(translate("Schaden"), "Damage");
    g_ui_language_chinese = 1;
    EXPECT_EQ(translate("Schaden"), "伤害");
    // German and English settings never take the Chinese table, even with the font.
    chinese(1, true);
    EXPECT_EQ(translate("Schaden"), "Damage");
    chinese(2, true);
    g_live_view.ui_non_german = 0;
    EXPECT_EQ(translate("Schaden"), "Schaden");
}

TEST_F(Lookup, OverrideWinsOverEnglishAndGermanButNotOverChinese)
{
    g_live_view.label_overrides["Schaden"] = "DMG";
    g_settings.lang = 1;
    EXPECT_EQ(translate("Schaden"), "DMG");
    g_live_view.ui_non_german = 1;
    EXPECT_EQ(translate("Schaden"), "DMG");
    chinese(3, true);
    EXPECT_EQ(translate("Schaden"), "伤害");
    // A text the Chinese table lacks falls through to the override.
    g_live_view.label_overrides["Probe"] = "Sample";
    EXPECT_EQ(translate("Probe"), "Sample");
}

TEST_F(Lookup, TextsWithoutEntryStayGerman)
{
    g_live_view.ui_non_german = 1;
    EXPECT_EQ(translate("Boss"), "Boss");
    EXPECT_EQ(translate("Gibt es nicht"), "Gibt es nicht");
    // The key is the whole text byte for byte: a hyphen where the table has an en dash misses.
    EXPECT_EQ(translate("Bereit - warte auf den nächsten Kampf"), "Bereit - warte auf den nächsten Kampf");
    EXPECT_EQ(translate("Bereit – warte auf den nächsten Kampf"), "Ready - waiting for the next fight");
    EXPECT_EQ(translate("schaden"), "schaden");
    EXPECT_EQ(translate(""), "");
    EXPECT_EQ(translate(nullptr), "");
}

// [SECTION] Folding of the results

TEST_F(Lookup, EveryBranchComesBackFolded)
{
    EXPECT_EQ(translate("Warte auf Daten aus dem Spiel …"), "Warte auf Daten aus dem Spiel ...");
    EXPECT_EQ(translate("← Zurück"), "< Zurück");
    g_live_view.ui_non_german = 1;
    EXPECT_EQ(translate("Warte auf Daten aus dem Spiel …"), "Waiting for data from the game ...");
    EXPECT_EQ(translate("← Zurück"), "< Back");
    chinese(3, true);
    EXPECT_EQ(translate("Keine Verbindung zum QEL Dravenloom – läuft das Programm?"),
              "未连接到 QEL Dravenloom - 程序是否在运行？");
}

// [SECTION] Templates

TEST_F(Lookup, TemplateNameIsTranslatedByTheCaller)
{
    EXPECT_EQ(format_translated("Vorlage {} übernommen", translate("Kommandeur"), ""), "Vorlage Kommandeur übernommen");
    g_live_view.ui_non_german = 1;
    EXPECT_EQ(format_translated("Vorlage {} übernommen", translate("Kommandeur"), ""), "Template Commander applied");
}

TEST_F(Lookup, StageTemplateFillsLevelThenThresholdInEveryLanguage)
{
    EXPECT_EQ(format_translated("Stufe {} ab {}", "2", "25k"), "Stufe 2 ab 25k");
    g_live_view.ui_non_german = 1;
    EXPECT_EQ(format_translated("Stufe {} ab {}", "2", "25k"), "Stage 2 from 25k");
    chinese(3, true);
    EXPECT_EQ(format_translated("Stufe {} ab {}", "2", "25k"), "等级2（25k起）");
}
