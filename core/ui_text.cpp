// UI text lookup: German source texts to the display language, and the typography fold.
//
// [SECTION] Typography fold
#include "core/ui_text.h"

// [SECTION] Typography fold

// The fonts in use may lack these glyphs, so they are replaced by ASCII. Every other byte
// passes through, including incomplete sequences at the end of the text.
std::string fold_typography_to_ascii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0xCE && i + 1 < n && static_cast<unsigned char>(text[i + 1]) == 0xA3) {
            out += 'S';
            ++i;
            continue;
        }
        if (c == 0xE2 && i + 2 < n) {
            const unsigned char b1 = static_cast<unsigned char>(text[i + 1]);
            const unsigned char b2 = static_cast<unsigned char>(text[i + 2]);
            const char* rep = nullptr;
            if (b1 == 0x80) {
                if (b2 == 0x93 || b2 == 0x94) rep = "-";
                else if (b2 == 0xA6) rep = "...";
                else if (b2 == 0x9C || b2 == 0x9D || b2 == 0x9E) rep = "\"";
            } else if (b1 == 0x86) {
                if (b2 == 0x90) rep = "<";
                else if (b2 == 0x92) rep = ">";
            } else if (b1 == 0x89) {
                if (b2 == 0xA5) rep = ">=";
            }
            if (rep) {
                out += rep;
                i += 2;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return out;
}
