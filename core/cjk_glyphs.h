// The characters of names that the Chinese font atlas has to cover.
#pragma once

// Marks the covered East Asian characters of a NUL-terminated UTF-8 text for the next atlas build.
// Null does nothing. Runs on the event threads, once inside the stream lock (the glyph lock nests
// inside it, never the other way round).
void collect_cjk_glyphs(const char* text);
