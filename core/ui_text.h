// UI text lookup: German source texts to the display language, and the typography fold.
// (Start-up subset.)
#pragma once
#include <string>
#include <string_view>

// Replaces typographic characters (dashes, quotes, ellipsis, ...) by ASCII.
std::string fold_typography_to_ascii(std::string_view text);
