// The four meter designs: which one is active for the window being drawn, the user's choice of
// another one, and the colours and flags (MeterPalette) that every view of that window draws with.
//
// [SECTION] Design keys
// [SECTION] MeterPalette
// [SECTION] Inputs and shared flags
// [SECTION] Design choice
// [SECTION] Palette
//
// The active design is the model's design text (the companion's choice when the view came from it),
// except where the companion is too old to know a design: then the `theme` setting speaks for the
// design that the companion cannot report. The palette is rebuilt every frame and never stored.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct ImFont;

// [SECTION] Design keys

enum DesignIndex : int32_t {
    k_design_details = 0,
    k_design_classic = 1,
    k_design_zevuzizuvo = 2, // the picture design with levels
    k_design_fairy = 3,
};
inline constexpr int32_t k_design_count = 4;
// Ordered as the design indexes; the texts are the keys that settings, the companion and the model use.
extern const char* const k_design_keys[k_design_count];

// The key for a design index; 4 and above (and anything negative) mean "classic".
const char* design_key_for_index(int32_t index);
// The table's own text for a known key (exact, case-sensitive), null for anything else. A `theme`
// read from a file or a profile text is outside input: only a key found here may go to the companion.
const char* find_design_key(std::string_view key);

// [SECTION] MeterPalette

// Colours are 0xAABBGGRR (red in the low byte).
struct MeterPalette {
    uint32_t background_left = 0;  // body gradient, left edge (alpha from the window opacity)
    uint32_t background_right = 0; // body gradient, right edge
    uint32_t text = 0;             // normal text; text of a selected choice button
    uint32_t dim_text = 0;         // labels and hints; text of an unselected choice button
    uint32_t accent = 0;
    uint32_t accent_line = 0;      // translucent accent for lines and borders
    uint32_t bar_track = 0;        // behind the value bars (alpha already scaled by the opacity)
    uint32_t button = 0;           // ImGuiCol_Button and FrameBg; unselected choice button
    uint32_t active_button = 0;    // hovered, pressed and header colours; selected choice button
    uint8_t picture_design = 0;    // "zevuzizuvo"
    uint8_t table_design = 0;      // "details" or "fairy": the views draw their compact table layout
    uint8_t fairy = 0;             // "fairy"; the meter window copies it into g_fairy_look
    uint32_t cell_text = 0;        // ImGuiCol_Text while the window is drawn
};

// [SECTION] Inputs and shared flags

// Set by the meter window while it draws a fairy-design window, 0 otherwise (the frame driver clears
// it after the meter windows); the drawing kit and the views switch to the fairy colours by it.
extern uint8_t g_fairy_look;
// The model in use came from a companion too old to report the "details" design (protocol version
// below 24) or the "fairy" design (below 27); both clear for a locally written model. Written by the
// meter window's live-data step.
extern uint8_t g_companion_lacks_details;
extern uint8_t g_companion_lacks_fairy;

// What the design choice looks at, taken apart so that it can be decided without the globals.
struct DesignChoiceInputs {
    std::string_view model_design; // the model's design text ("T" field 1)
    std::string_view theme;        // the `theme` setting
    bool lacks_details = false;
    bool lacks_fairy = false;
};

struct PaletteInputs {
    DesignChoiceInputs design;
    float opacity = 1.0f;   // the window's `opacity`, 0 to 1
    std::string_view bgc;   // the global custom background, "#rrggbb" or empty
    int32_t fy_br = 100;    // fairy brightness in percent, 40 to 100
};

// The inputs of the window swapped in: g_live_view's design text, the settings and the two flags.
DesignChoiceInputs current_design_inputs();
PaletteInputs current_palette_inputs();

// [SECTION] Design choice

// 0 to 3; comparisons are exact and case-sensitive ("Details" counts as classic).
int32_t design_index_for(const DesignChoiceInputs& in);
bool table_design_for(const DesignChoiceInputs& in);
// The same for the window swapped in.
int32_t current_design_index();
bool is_table_design();

// Makes design `index` the active one (4 and above: "classic"): tells the companion (or, for a
// locally written model, leaves `theme_pend` for the meter window to send later), stores the key in
// the model so the change shows this frame, copies it into `theme` and marks the settings dirty.
void set_design(int32_t index);

// [SECTION] Palette

// Fills `out` from the inputs and returns it.
MeterPalette& fill_theme_palette(MeterPalette& out, const PaletteInputs& in);
// Fills `out` for the window swapped in and returns it.
MeterPalette& build_theme_palette(MeterPalette& out);
// For texts drawn in someone else's dark window (the loader's options tab): the fairy design's
// texts take the colours it has for a dark background; every other design reads there as it is.
MeterPalette& use_dark_backdrop_colours(MeterPalette& palette);

// [SECTION] Contrast

// The contrast of two colours as the web's accessibility rules measure it, 1 to 21 (alpha ignored).
double colour_contrast(uint32_t a, uint32_t b);
// `colour` with its alpha laid over the opaque `under`.
uint32_t colour_laid_over(uint32_t colour, uint32_t under);
// The least text contrast a user must be able to read.
inline constexpr double k_readable_contrast = 3.0;
// `colour` mixed `step` twentieths of the way towards the opaque `to`, its alpha kept.
uint32_t colour_mixed_toward(uint32_t colour, uint32_t to, int step);
// The contrast of the pixels that a glyph in `colour` lays over the opaque `under`, where it covers
// `coverage` of each (0 to 1; services/fonts.h's glyph_coverage): 1 measures its fill colour. A
// small glyph never reaches its fill colour on any pixel, so its shade must read as it is drawn.
double glyph_contrast(uint32_t colour, uint32_t under, float coverage);
// How much of its colour a glyph of `font` (null: the current font) at `font_size` (0: the current
// size, the font's own outside a frame) lays on the pixels it is drawn on (services/fonts.h's
// glyph_coverage); the glyphs of the text a ShadedText names, while one lives; 1 without a font.
float drawn_coverage(const ImFont* font, float font_size);
// drawn_coverage of the current ImGui font at its size.
inline float current_glyph_coverage() { return drawn_coverage(nullptr, 0); }
// The coverage of the text the innermost living ShadedText names; -1 while none lives.
float shaded_text_coverage();
// While one lives (render thread), the shades asked for without a coverage aim at what the glyphs
// of `text` in `font` (null: the current font) at `size` (0: the current size) reach: a rank "3."
// or a "-" reaches less than the font's glyphs as a whole.
struct ShadedText {
    ShadedText(const ImFont* font, float size, std::string_view text);
    ~ShadedText();
    ShadedText(const ShadedText&) = delete;
    ShadedText& operator=(const ShadedText&) = delete;
    float previous;
    // What the one living on names: the same text asked again (a drawing helper within a view's
    // own) takes its measure as it is.
    const ImFont* previous_font = nullptr;
    float previous_size = 0;
    std::string_view previous_text;
};
// `colour`, or the nearest shade of its hue (towards black or white, alpha kept) whose glyphs, laid
// over the opaque `under` as much as they cover it, keep a contrast of at least k_readable_contrast
// with it. Without `coverage`: the current font's.
uint32_t readable_colour(uint32_t colour, uint32_t under);
uint32_t readable_colour(uint32_t colour, uint32_t under, float coverage);
// `colour`, or the first of its shades (towards black, then white, in steps of 5 %) whose glyphs
// read so on every one of the `count` opaque `grounds`; where none does, the one that reads best on
// the worst of them. Without `coverage`: the current font's.
uint32_t readable_colour_on_all(uint32_t colour, const uint32_t* grounds, int count);
uint32_t readable_colour_on_all(uint32_t colour, const uint32_t* grounds, int count, float coverage);
// The opaque colour of the window's body gradient of `palette` at `t` of the window's width (0 left,
// 1 right), laid over black as the game's picture shows through a see-through window at worst.
uint32_t body_colour_at(const MeterPalette& palette, float t);
