#include "core/ui_text.h"

std::string fold_typography_to_ascii(std::string_view text) { return std::string(text); }
