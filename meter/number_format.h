// Number formats of the views and the decision between the German and the English style.
//
// [SECTION] Style decision
//
// German style: decimal comma, "." between thousands, "Mio"; English style: decimal point, ","
// between thousands, "M". The formatters read the style from the English flag of the current
// window's model; `is_non_german_ui` is what sets that flag at every parse and language change.
// Render thread only.
#pragma once
#include <cstdint>

// [SECTION] Style decision

// Cached answer whether the Windows interface language is something other than German: -1 not asked
// yet, 1 yes, 0 no. (Whether it is Chinese is `g_ui_language_chinese` of the text lookup.)
extern int32_t g_ui_language_non_german;

// True when texts and numbers use the English style. By the `lang` setting: 3 (Chinese) true; 0
// (automatic) with a Chinese Windows interface and an active Chinese font true; 1 false; 2 true;
// otherwise for 0 the companion's language when a companion text declared one, else whether Windows
// is not German. Changes nothing but the two language caches.
bool is_non_german_ui();
