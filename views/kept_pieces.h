// Whole rows and columns kept from frame to frame: a value view's row or column draws the same
// shapes and texts while its value, texts and place stand still, so it keeps what it drew
// (KeptGeometry, uikit/drawing_kit.h) under a key of everything it is drawn from and replays it
// while the key stays the same; and it keeps its button's id.
//
// [SECTION] Kept buttons
// [SECTION] Kept pieces
//
// A piece is kept once it was drawn alike in two frames running: one that changes every frame (new
// values) does not pay for keeping. Render thread only.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include <imgui.h>

#include "uikit/drawing_kit.h"
#include "uikit/text_look.h"

// [SECTION] Kept buttons

// The id of a row's or column's button, as ImGui::InvisibleButton(label) gives it under
// ImGui::PushID(agent id), kept with what it was made from: two string hashes a row and frame are
// a good part of a kept row's cost.
struct KeptButtonId {
    uint32_t seed = 0; // the window's id scope it was made in
    std::string agent_id;
    const char* label = nullptr;
    uint32_t id = 0;
};
// ImGui::PushID(agent_id), InvisibleButton(label, size), PopID(), with the id kept in `kept`: the same
// item, id and behaviour. True on the frame it is clicked.
bool kept_id_button(KeptButtonId& kept, const std::string& agent_id, const char* label, ImVec2 size);

// [SECTION] Kept pieces

// What every kept piece is drawn from besides its own place and colours: its texts (counted by the
// serial of its text cache), the glyphs and fonts they were made with, and the settings that change
// its look. Part of each view's key, which is compared byte for byte and always made zeroed.
struct KeptPieceInputs {
    float font_size;
    uint32_t track, serial, label_generation, number_generation;
    const void* label_font;
    const void* number_font;
    int32_t effect, highlight;
    uint8_t hovered, self;
    char bar_style[12];
};

// Fills `out` (inside a zeroed key) for the current font, `tfx`, `hl` and `bar` settings.
void fill_kept_piece_inputs(KeptPieceInputs& out, float font_size, uint32_t track, uint32_t serial,
                            const GlyphGuard& label_glyphs, const GlyphGuard& number_glyphs, const ImFont* number_font,
                            bool hovered, bool self);

// One piece's kept geometry under its key (a plain struct without padding holes of its own).
template <typename Key>
class KeptPiece {
    static_assert(std::is_trivially_copyable_v<Key>);

public:
    KeptPiece() { std::memset(&key_, 0, sizeof key_); }

    // Zeroes a key before it is filled, padding included.
    static void zero(Key& key) { std::memset(&key, 0, sizeof key); }

    // Replays the piece when `key` is the one it was kept under (and `may_replay`); false (nothing
    // drawn) otherwise: then the caller draws the piece and calls drawn().
    bool replay(ImDrawList* dl, const Key& key, bool may_replay = true)
    {
        const bool same = std::memcmp(&key, &key_, sizeof key) == 0;
        if (same && may_replay && replay_geometry(dl, drawn_))
            return true;
        if (!same) {
            std::memcpy(&key_, &key, sizeof key); // padding included
            drawn_once_ = false;
        }
        drawn_.valid = false; // what was kept did not serve: kept anew once drawn
        mark_ = mark_geometry(dl);
        return false;
    }
    // After the piece was drawn since replay: kept when it was drawn alike in the frame before.
    // `text_bytes` is the length of its texts (they reserve four vertices per byte and layer).
    void drawn(ImDrawList* dl, size_t text_bytes)
    {
        if (drawn_once_)
            keep_geometry(dl, mark_, static_cast<int>(4 * k_text_effect_max_layers * text_bytes), drawn_);
        drawn_once_ = true;
    }
    // The piece was drawn without replay (not keepable this frame).
    void forget()
    {
        drawn_once_ = false;
        drawn_.valid = false;
    }

private:
    Key key_;
    bool drawn_once_ = false; // key_ was drawn in an earlier frame
    GeometryMark mark_;
    KeptGeometry drawn_;
};
