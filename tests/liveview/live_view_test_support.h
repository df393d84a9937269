// Shared by the parser tests: a fixture that pins every input of the language decision, and parsing
// into a fresh model.
#pragma once
#include <gtest/gtest.h>

#include <string_view>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "liveview/live_view_parser.h"
#include "liveview/number_format.h"

// German setting, German Windows, no Chinese font and no companion language seen, unless a test
// changes them; everything is put back afterwards.
class LiveViewParse : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_lang = g_settings.lang;
        saved_english = g_companion_english;
        saved_chinese = g_ui_language_chinese;
        saved_non_german = g_ui_language_non_german;
        g_settings.lang = 1;
        g_companion_english = -1;
        g_ui_language_chinese = 0;
        g_ui_language_non_german = 0;
        set_chinese_font_active_for_test(0);
    }
    void TearDown() override
    {
        g_settings.lang = saved_lang;
        g_companion_english = saved_english;
        g_ui_language_chinese = saved_chinese;
        g_ui_language_non_german = saved_non_german;
        set_chinese_font_active_for_test(-1);
    }

    static LiveViewModel parse(std::string_view text)
    {
        LiveViewModel m;
        parse_live_view_text(text, m);
        return m;
    }

    int32_t saved_lang = 0;
    int32_t saved_english = -1;
    int32_t saved_chinese = -1;
    int32_t saved_non_german = -1;
};
