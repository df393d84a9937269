// Stand-in until the Chinese font atlas exists: nothing asks for glyphs yet, so nothing is marked.
#include "core/cjk_glyphs.h"

void collect_cjk_glyphs(const char*) {}
