/*
 * Ties the font bytes linked into the binary to the table and pointers that the rest of the
 * program reads. One macro declares a start and an end symbol for each blob, a second turns the
 * same key into a table row, and the CJK font and its coverage bitmap get pointers of their own
 * instead of rows. Nothing is copied or allocated: rows and pointers refer straight to the linked
 * bytes, which stay valid as long as the module is loaded. The header must be included here, since
 * its extern declarations give these const objects external linkage.
 */
#include "fonts/embedded_fonts.h"

// The blobs come from the assembler file that cmake/Fonts.cmake writes: kx_font_<key> up to
// kx_font_<key>_end, each followed by one zero byte.
#define KX_FONT_SYMBOLS(key) extern "C" const unsigned char kx_font_##key[], kx_font_##key##_end[];
// Expands to kx_font_inter and kx_font_inter_end; extern "C" keeps the names unmangled so that
// they match the assembler labels. A new pickable font needs a blob, a line here, a row in the
// table and a higher k_embedded_font_count. A row too many fails to compile, but a row too few
// compiles and leaves a last row of null pointers.
KX_FONT_SYMBOLS(inter)
KX_FONT_SYMBOLS(noto)
KX_FONT_SYMBOLS(mono)
KX_FONT_SYMBOLS(roboto)
KX_FONT_SYMBOLS(opensans)
KX_FONT_SYMBOLS(nunito)
KX_FONT_SYMBOLS(montserrat)
KX_FONT_SYMBOLS(poppins)
KX_FONT_SYMBOLS(worksans)
KX_FONT_SYMBOLS(rubik)
KX_FONT_SYMBOLS(firasans)
KX_FONT_SYMBOLS(titillium)
KX_FONT_SYMBOLS(kanit)
KX_FONT_SYMBOLS(robotoslab)
KX_FONT_SYMBOLS(oswald)
KX_FONT_SYMBOLS(robotocond)
KX_FONT_SYMBOLS(barlowcond)
KX_FONT_SYMBOLS(sairacond)
KX_FONT_SYMBOLS(firacond)
KX_FONT_SYMBOLS(archivonar)
KX_FONT_SYMBOLS(bebas)
KX_FONT_SYMBOLS(teko)
KX_FONT_SYMBOLS(rajdhani)
KX_FONT_SYMBOLS(orbitron)
KX_FONT_SYMBOLS(exo2)
KX_FONT_SYMBOLS(oxanium)
KX_FONT_SYMBOLS(russoone)
KX_FONT_SYMBOLS(audiowide)
KX_FONT_SYMBOLS(chakra)
KX_FONT_SYMBOLS(electrolize)
KX_FONT_SYMBOLS(michroma)
KX_FONT_SYMBOLS(blackops)
KX_FONT_SYMBOLS(cinzel)
KX_FONT_SYMBOLS(cinzeldeco)
KX_FONT_SYMBOLS(marcellus)
KX_FONT_SYMBOLS(cormorant)
KX_FONT_SYMBOLS(uncial)
KX_FONT_SYMBOLS(medieval)
KX_FONT_SYMBOLS(imfell)
KX_FONT_SYMBOLS(almendra)
KX_FONT_SYMBOLS(pirata)
KX_FONT_SYMBOLS(metamorph)
KX_FONT_SYMBOLS(creepster)
KX_FONT_SYMBOLS(comfortaa)
KX_FONT_SYMBOLS(fredoka)
KX_FONT_SYMBOLS(baloo)
KX_FONT_SYMBOLS(bangers)
KX_FONT_SYMBOLS(marker)
KX_FONT_SYMBOLS(caveat)
KX_FONT_SYMBOLS(kalam)
KX_FONT_SYMBOLS(patrick)
KX_FONT_SYMBOLS(pressstart)
KX_FONT_SYMBOLS(vt323)
KX_FONT_SYMBOLS(silkscreen)
KX_FONT_SYMBOLS(sharetech)
KX_FONT_SYMBOLS(spacemono)
KX_FONT_SYMBOLS(cjk)
KX_FONT_SYMBOLS(cjk_coverage)
#undef KX_FONT_SYMBOLS

#define KX_FONT_ROW(key, label, group) {#key, label, group, kx_font_##key, kx_font_##key##_end}

// Table order; the pickers group the rows ("mono" is the third row though it is a "pixel" font).
const EmbeddedFontRow k_embedded_fonts[k_embedded_font_count] = {
    KX_FONT_ROW(inter, "Inter", "klar"),
    KX_FONT_ROW(noto, "Noto Sans", "klar"),
    KX_FONT_ROW(mono, "JetBrains Mono", "pixel"),
    KX_FONT_ROW(roboto, "Roboto", "klar"),
    KX_FONT_ROW(opensans, "Open Sans", "klar"),
    KX_FONT_ROW(nunito, "Nunito", "klar"),
    KX_FONT_ROW(montserrat, "Montserrat", "klar"),
    KX_FONT_ROW(poppins, "Poppins", "klar"),
    KX_FONT_ROW(worksans, "Work Sans", "klar"),
    KX_FONT_ROW(rubik, "Rubik", "klar"),
    KX_FONT_ROW(firasans, "Fira Sans (eigene)", "klar"),
    KX_FONT_ROW(titillium, "Titillium Web", "klar"),
    KX_FONT_ROW(kanit, "Kanit", "klar"),
    KX_FONT_ROW(robotoslab, "Roboto Slab", "klar"),
    KX_FONT_ROW(oswald, "Oswald", "schmal"),
    KX_FONT_ROW(robotocond, "Roboto Condensed", "schmal"),
    KX_FONT_ROW(barlowcond, "Barlow Condensed", "schmal"),
    KX_FONT_ROW(sairacond, "Saira Condensed", "schmal"),
    KX_FONT_ROW(firacond, "Fira Sans Condensed", "schmal"),
    KX_FONT_ROW(archivonar, "Archivo Narrow", "schmal"),
    KX_FONT_ROW(bebas, "Bebas Neue", "schmal"),
    KX_FONT_ROW(teko, "Teko", "schmal"),
    KX_FONT_ROW(rajdhani, "Rajdhani", "schmal"),
    KX_FONT_ROW(orbitron, "Orbitron", "gaming"),
    KX_FONT_ROW(exo2, "Exo 2", "gaming"),
    KX_FONT_ROW(oxanium, "Oxanium", "gaming"),
    KX_FONT_ROW(russoone, "Russo One", "gaming"),
    KX_FONT_ROW(audiowide, "Audiowide", "gaming"),
    KX_FONT_ROW(chakra, "Chakra Petch", "gaming"),
    KX_FONT_ROW(electrolize, "Electrolize", "gaming"),
    KX_FONT_ROW(michroma, "Michroma", "gaming"),
    KX_FONT_ROW(blackops, "Black Ops One", "gaming"),
    KX_FONT_ROW(cinzel, "Cinzel", "fantasy"),
    KX_FONT_ROW(cinzeldeco, "Cinzel Decorative", "fantasy"),
    KX_FONT_ROW(marcellus, "Marcellus", "fantasy"),
    KX_FONT_ROW(cormorant, "Cormorant Garamond", "fantasy"),
    KX_FONT_ROW(uncial, "Uncial Antiqua", "fantasy"),
    KX_FONT_ROW(medieval, "MedievalSharp", "fantasy"),
    KX_FONT_ROW(imfell, "IM Fell English", "fantasy"),
    KX_FONT_ROW(almendra, "Almendra", "fantasy"),
    KX_FONT_ROW(pirata, "Pirata One", "fantasy"),
    KX_FONT_ROW(metamorph, "Metamorphous", "fantasy"),
    KX_FONT_ROW(creepster, "Creepster", "fantasy"),
    KX_FONT_ROW(comfortaa, "Comfortaa", "fun"),
    KX_FONT_ROW(fredoka, "Fredoka", "fun"),
    KX_FONT_ROW(baloo, "Baloo 2", "fun"),
    KX_FONT_ROW(bangers, "Bangers", "fun"),
    KX_FONT_ROW(marker, "Permanent Marker", "fun"),
    KX_FONT_ROW(caveat, "Caveat", "fun"),
    KX_FONT_ROW(kalam, "Kalam", "fun"),
    KX_FONT_ROW(patrick, "Patrick Hand", "fun"),
    KX_FONT_ROW(pressstart, "Press Start 2P", "pixel"),
    KX_FONT_ROW(vt323, "VT323", "pixel"),
    KX_FONT_ROW(silkscreen, "Silkscreen", "pixel"),
    KX_FONT_ROW(sharetech, "Share Tech Mono", "pixel"),
    KX_FONT_ROW(spacemono, "Space Mono", "pixel"),
};
#undef KX_FONT_ROW

// Kept out of the table, so code that walks the rows does not meet this font.
const unsigned char* const k_cjk_font = kx_font_cjk;
// The arrays are declared without a bound, so sizeof cannot give the length and it comes from the
// distance between the two labels. The end label sits before the closing zero byte, which is
// therefore not counted.
const size_t k_cjk_font_size = static_cast<size_t>(kx_font_cjk_end - kx_font_cjk);
// No size is derived here: cjk_font_covers relies on the blob holding the full k_cjk_coverage_size
// bytes, 65536 bits / 8 = 8192. For U+4E2D it reads byte 2501 and tests bit 5, as 2501 * 8 + 5 =
// 20013 = 0x4E2D.
const uint8_t* const k_cjk_coverage = kx_font_cjk_coverage;
