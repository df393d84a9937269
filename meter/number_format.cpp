// Number formats: the style decision.
//
// [SECTION] Style decision
#include "meter/number_format.h"

#include "core/settings.h"
#include "core/ui_text.h"
#include "liveview/live_view_parser.h"
#include "platform/system.h"

// [SECTION] Style decision

int32_t g_ui_language_non_german = -1;

namespace {

bool windows_language_is_chinese()
{
    if (g_ui_language_chinese < 0)
        g_ui_language_chinese = platform::ui_language() == platform::UiLanguage::chinese ? 1 : 0;
    return g_ui_language_chinese == 1;
}

bool windows_language_is_not_german()
{
    if (g_ui_language_non_german < 0)
        g_ui_language_non_german = platform::ui_language() != platform::UiLanguage::german ? 1 : 0;
    return g_ui_language_non_german == 1;
}

} // namespace

bool is_non_german_ui()
{
    const int32_t lang = g_settings.lang;
    if (lang == 3)
        return true;
    // The font comes first so that Windows is asked only when the answer can matter.
    if (lang == 0 && chinese_font_active() && windows_language_is_chinese())
        return true;
    if (lang == 1)
        return false;
    if (lang == 2)
        return true;
    // Automatic: the language the companion program declared in its last text wins.
    if (g_companion_english >= 0)
        return g_companion_english == 1;
    return windows_language_is_not_german();
}
