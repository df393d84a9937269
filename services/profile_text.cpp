/*
 * Turns the settings and windows into one line of key=value fields, and applies such a line or one
 * of three built-in setting tables back to them. Requests wait in globals until
 * serve_profile_requests carries them out during the frame. A template first keeps the current
 * profile text, and undo is an ordinary import of that text. Writing a window's fields and
 * applying a template both work on g_settings, so another window must be swapped in first and
 * swapped back by the same call afterwards. An import filters the keys, applies the values, then
 * validates the result, and a pasted text that succeeds also goes into the saved profiles.
 */
#include "services/profile_text.h"

#include <cstdio>
#include <cstring>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "platform/clock.h"
#include "services/companion_link.h"
#include "services/saved_profiles.h"

// [SECTION] Requests ----------------------------------------------------------------------------------

int32_t g_template_request = -1;
int32_t g_template_window = 0;
std::string g_profile_undo_text;
uint8_t g_pending_profile_apply = 0;
uint8_t g_pending_profile_from_paste = 0;
std::string g_pending_profile_text;

// The undo text is used up here: a second call returns false until another template has stored a
// new one.
bool request_template_undo()
{
    if (g_profile_undo_text.empty())
        return false;
    // The swap leaves whatever import text was still pending in the undo string, so it has to be
    // cleared next, or it would count as an undo.
    g_pending_profile_text.swap(g_profile_undo_text);
    g_profile_undo_text.clear();
    g_pending_profile_apply = 1;
    // Without the paste mark the import does not add the undo text to the saved profiles.
    g_pending_profile_from_paste = 0;
    return true;
}

// [SECTION] The text ----------------------------------------------------------------------------------

namespace {

// The first 70 entries of k_profile_setting_keys are written without a prefix and accepted from
// texts of either version; entries from index 70 on are accepted from version 2 only. The order of
// that table is therefore part of the format.
constexpr size_t k_appearance_key_count = 70;

// The window part up to the position and size, in the writer's order (windows 2 to 4 add `opacity`
// before `x`).
constexpr const char* k_window_part_head[] = {"tab", "metric", "scope", "bmode", "wmode", "bhide", "top", "grp",
                                              "who", "hl",  "bcol",   "mini",  "orient", "sort", "frame"};

// The value is looked up by the bare key, so it comes from the window swapped in, while the prefix
// only marks the output: "w2." and "tab" with the value dmg give ";w2.tab=dmg".
void append_field(std::string& out, std::string_view prefix, const char* key)
{
    out += ';';
    out += prefix;
    out += key;
    out += '=';
    append_setting_value(out, key);
}

// One window's part from g_settings (the window swapped in, or window 1), keys behind `prefix`.
void append_window_part(std::string& out, std::string_view prefix, bool with_opacity)
{
    for (const char* key : k_window_part_head)
        append_field(out, prefix, key);
    if (with_opacity)
        append_field(out, prefix, "opacity");
    for (const char* key : {"x", "y", "w", "h"})
        append_field(out, prefix, key);
    // Written only when set. The import clears `dk` of all windows beforehand, so a missing field
    // means an empty one.
    if (g_settings.dk[0])
        append_field(out, prefix, "dk");
    if (g_settings.au != 0)
        append_field(out, prefix, "au");
    if (g_settings.ce) {
        out += ';';
        out += prefix;
        out += "ce=1";
    }
    append_field(out, prefix, "bamps");
    append_field(out, prefix, "bgo");
    if (g_settings.bcw[0])
        append_field(out, prefix, "bcw");
    if (g_settings.bord[0])
        append_field(out, prefix, "bord");
    append_field(out, prefix, "bbg");
    append_field(out, prefix, "bfg");
    append_field(out, prefix, "bbar");
}

} // namespace

// The appearance keys come first, then the part of the window in g_settings, then with window 1
// active a prefixed part for each used window 2 to 4.
std::string build_profile_text()
{
    std::string out = "QEL-PROFIL 2;";
    for (size_t i = 0; i < k_appearance_key_count; ++i) {
        if (i > 0)
            out += ';';
        out += k_profile_setting_keys[i];
        out += '=';
        append_setting_value(out, k_profile_setting_keys[i]);
    }
    append_window_part(out, "", false);
    // With another window swapped in, the text carries that window's part alone, in the place of
    // window 1's.
    if (g_active_window == 0) {
        for (int32_t slot = 1; slot <= 3; ++slot) {
            if (!window_slot_used(slot))
                continue;
            char prefix[8];
            // Slots count from 0 and prefixes from 1: slot 1 is written as "w2.", slot 3 as "w4.".
            std::snprintf(prefix, sizeof prefix, "w%d.", static_cast<int>(slot + 1));
            out += ';';
            out += prefix;
            out += "used=1";
            swap_window_state(static_cast<uint32_t>(slot));
            append_window_part(out, prefix, true);
            // The same call again puts both windows back; without it the next slot would be
            // swapped with the wrong state.
            swap_window_state(static_cast<uint32_t>(slot));
        }
    }
    return out;
}

// [SECTION] The frame's steps ----------------------------------------------------------------------------

namespace {

// Values are text, as in a profile, and go through apply_setting.
struct TemplateSetting {
    const char* key;
    const char* value;
};

// Settings not named in a template's table are left as they are.
constexpr TemplateSetting k_streamer[] = {
    {"tab", "dmg"}, {"metric", "dps"}, {"scope", "boss"}, {"orient", "1"}, {"top", "10"}, {"grp", "0"},
    {"hl", "2"}, {"bcol", "0"}, {"mini", "1"}, {"opacity", "0.85"}, {"fsize", "18"}, {"tfx", "2"},
    {"numf", "k"}, {"extra", "pct"}, {"col_rank", "1"}, {"col_spec", "0"}, {"sicon", "1"}, {"rowh", "2.2"},
};
constexpr TemplateSetting k_commander[] = {
    {"tab", "boons"}, {"bmode", "recv"}, {"grp", "0"}, {"top", "0"}, {"who", "0"}, {"hl", "1"}, {"mini", "0"},
    {"opacity", "0.92"}, {"bamp", "1"}, {"orient", "0"}, {"tfx", "1"}, {"extra", "beides"}, {"col_spec", "1"},
    {"bhide", "1632"}, {"bamps", "2463"}, {"bgo", "0"}, {"bcw", ""}, {"bord", ""}, {"bbar", "0"}, {"bbg", "0"},
    {"bfg", "0"}, {"fsize", "0"}, {"rowh", "1.6"}, {"numf", "k"},
};
constexpr TemplateSetting k_minimal[] = {{"tab", "compact"}, {"mini", "1"}, {"opacity", "0.8"}};

const char* const k_template_names[3] = {"Streamer", "Kommandeur", "Minimal"};

template <size_t N>
void apply_template(const TemplateSetting (&settings)[N])
{
    for (const TemplateSetting& s : settings)
        apply_setting(s.key, s.value);
}

// Gives a window room for a full view. A compact window under 260 x 180 takes the minimum
// outright, so 240 x 500 becomes 560 x 380 for the streamer template. Otherwise each side is only
// raised: 300 x 400 becomes 560 x 400.
void raise_size(bool was_compact, float min_w, float min_h)
{
    if (was_compact && (g_settings.w < 260.0f || g_settings.h < 180.0f)) {
        g_settings.w = min_w;
        g_settings.h = min_h;
        g_size_reset_pending = 1;
    } else if (g_settings.w < min_w || g_settings.h < min_h) {
        if (g_settings.w < min_w)
            g_settings.w = min_w;
        if (g_settings.h < min_h)
            g_settings.h = min_h;
        g_size_reset_pending = 1;
    }
}

bool is_design_key(std::string_view theme)
{
    return theme == "details" || theme == "classic" || theme == "zevuzizuvo" || theme == "fairy";
}

// Whether `key` names a field that the import applies (version 2 also takes window keys).
bool importable_key(std::string_view key, bool version2)
{
    // The first match in the table decides: its index tells whether a version 1 text may set the
    // key.
    const std::string k(key);
    for (size_t i = 0; i < k_profile_setting_count; ++i)
        if (k == k_profile_setting_keys[i])
            return i < k_appearance_key_count || version2;
    if (!version2)
        return false;
    // The writer writes window 1's `ce`; it travels like the other window keys.
    if (k == "ce")
        return true;
    // A window key needs something after its prefix: "w2.tab" is checked as "tab", while "w2." and
    // "w5.tab" are refused.
    if (k.size() > 3 && k[0] == 'w' && k[1] >= '2' && k[1] <= '4' && k[2] == '.') {
        const std::string rest = k.substr(3);
        if (rest == "used")
            return true;
        // These states do not travel with a profile; the import itself makes the used windows
        // visible.
        if (rest == "visible" || rest == "locked" || rest == "clickthru")
            return false;
        return is_window_setting_key(rest.c_str());
    }
    return false;
}

// Calls `fn(key, value)` for every field piece of `s` after its first ";".
template <typename Fn>
void for_each_field(std::string_view s, Fn&& fn)
{
    // What stands before the first ";" is the marker and version, never a field.
    size_t at = s.find(';');
    while (at != std::string_view::npos) {
        const size_t start = at + 1;
        const size_t next = s.find(';', start);
        std::string_view piece = s.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
        // Advanced before the piece is examined, so that the `continue` for a piece without "="
        // cannot repeat it forever.
        at = next;
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\r' || piece.back() == '\n'))
            piece.remove_suffix(1);
        // Split at the first "=", so a value may contain more of them: "a=b=c" gives the key "a"
        // and the value "b=c".
        const size_t eq = piece.find('=');
        if (eq == std::string_view::npos)
            continue;
        fn(piece.substr(0, eq), piece.substr(eq + 1));
    }
}

void store_pasted_profile(std::string_view input)
{
    // The list as another client on the folder left it: its profiles count for the text already
    // stored and for the names taken.
    refresh_saved_profiles();
    const std::string text = sanitize_profile_field(input, ProfileField::text);
    if (text.empty())
        return;
    // A text already in the list is only selected, so pasting it twice adds no second entry.
    for (size_t i = 0; i < g_saved_profiles.size(); ++i)
        if (g_saved_profiles[i].text == text) {
            g_saved_profile_selection = static_cast<int32_t>(i);
            return;
        }
    const platform::LocalTime t = platform::local_time();
    char when[32];
    std::snprintf(when, sizeof when, "%02d.%02d. %02d:%02d", t.day, t.month, t.hour, t.minute);
    const std::string base = translate("Importiert") + " " + when;
    std::string name = base;
    // store_saved_profile overwrites an entry of the same name, so a free one is searched: two
    // pastes in the same minute become "... 14:07" and "... 14:07 (2)".
    for (int n = 2;; ++n) {
        bool taken = false;
        for (const SavedProfile& p : g_saved_profiles)
            taken = taken || p.name == name;
        if (!taken)
            break;
        name = base + " (" + std::to_string(n) + ")";
    }
    const int32_t result = store_saved_profile(name, text);
    if (result == -2)
        show_toast(translate("Profil-Liste voll (100) – bitte erst eines löschen"));
    else
        g_saved_profile_selection = result;
}

} // namespace

void serve_template_request()
{
    const int32_t t = g_template_request;
    if (t < 0)
        return;
    // Cleared before the range check, so an unknown number is dropped instead of coming back each
    // frame.
    g_template_request = -1;
    if (t > 2)
        return;
    // Taken before the target is swapped in, so that it covers all windows. An existing text is
    // kept: after several templates in a row, undo returns to the state before the first.
    if (g_profile_undo_text.empty())
        g_profile_undo_text = build_profile_text();
    const int32_t w = g_template_window;
    // A window that is out of range or no longer used falls back to window 1.
    const int32_t target = (w >= 1 && w <= 3 && window_slot_used(w)) ? w : 0;
    swap_window_state(static_cast<uint32_t>(target));
    // Read now, because the template overwrites `tab`.
    const bool was_compact = std::strcmp(g_settings.tab, "compact") == 0;
    if (t == 0) {
        apply_template(k_streamer);
        raise_size(was_compact, 560.0f, 380.0f);
    } else if (t == 1) {
        apply_template(k_commander);
        raise_size(was_compact, 560.0f, 440.0f);
    } else {
        apply_template(k_minimal);
        // A window that was already compact keeps its size.
        if (!was_compact) {
            g_settings.w = 240.0f;
            g_settings.h = 74.0f;
            g_size_reset_pending = 1;
        }
    }
    // Validation, the selection resets and the request path all concern the target window, so they
    // run before it is swapped back.
    validate_settings();
    g_fight_selection = -1;
    g_phase_selection = -1;
    g_selected_player.clear();
    g_death_selection = -1;
    g_selected_skill.clear();
    update_view_request_path();
    swap_window_state(static_cast<uint32_t>(target));
    mark_settings_dirty();
    show_toast(format_translated("Vorlage {} übernommen", translate(k_template_names[t]), ""));
}

ProfileImportResult import_profile_text(std::string_view input)
{
    ProfileImportResult result;
    // Text in front of the marker is ignored, so a profile may be pasted along with other words.
    const size_t marker = input.find(k_profile_marker);
    if (marker == std::string_view::npos)
        return result;
    const std::string_view s = input.substr(marker);
    const size_t first_semi = s.find(';');
    if (first_semi == std::string_view::npos)
        return result;
    // Up to here and through the next check nothing has been changed: a text without fields leaves
    // the settings untouched.
    const bool version2 = s.substr(0, 12) == "QEL-PROFIL 2";
    if (version2 && s.find('=', first_semi) == std::string_view::npos)
        return result;

    // Closing and undocking wait until some key is known to apply: a text of unknown keys leaves the
    // windows as they are.
    int32_t applicable = 0;
    for_each_field(s, [&](std::string_view key, std::string_view) { applicable += importable_key(key, version2); });
    // Windows 2 to 4 start closed, so one that the text does not mention stays closed after the
    // import.
    if (version2 && applicable > 0) {
        g_settings.dk[0] = 0;
        for (int32_t slot = 1; slot <= 3; ++slot) {
            set_window_slot_used(slot, false);
            g_window_slots[slot].settings.dk[0] = 0;
        }
    }
    const bool has_gapv = s.find(";gapv=") != std::string_view::npos;
    for_each_field(s, [&](std::string_view key, std::string_view value) {
        if (!importable_key(key, version2))
            return;
        const std::string k(key);
        const std::string v(value);
        // A refused value does not stop the import; its key is collected for the toast, and only
        // accepted fields count towards success.
        if (!apply_setting_line(k.c_str(), v.c_str())) {
            if (!result.refused.empty())
                result.refused += ", ";
            result.refused += k;
            return;
        }
        ++result.keys_applied;
    });
    result.success = result.keys_applied > 0;
    // A text without `gapv` resets it to 0 instead of keeping the value from before the import.
    if (result.success && !has_gapv)
        g_settings.gapv = 0;
    validate_settings();
    if (!is_design_key(g_settings.theme))
        copy_line_bounded(g_settings.theme, sizeof g_settings.theme, "classic");
    // A local live view only gets the theme flagged in the settings; otherwise the design is
    // posted over the companion link.
    if (g_live_view.is_local)
        g_settings.theme_pend = 1;
    else
        queue_companion_post("/api/design", build_design_post_body(g_settings.theme));
    g_live_view.design_name = g_settings.theme;
    if (version2 && result.success) {
        for (int32_t slot = 1; slot <= 3; ++slot) {
            if (!window_slot_used(slot))
                continue;
            swap_window_state(static_cast<uint32_t>(slot));
            g_settings.visible = 1;
            swap_window_state(static_cast<uint32_t>(slot));
            g_window_slots[slot].pos_reset_pending = 1;
            g_window_slots[slot].size_reset_pending = 1;
        }
        g_pos_reset_pending = 1;
        g_size_reset_pending = 1;
    }
    mark_settings_dirty();
    refresh_all_window_requests();
    return result;
}

void serve_profile_import()
{
    if (!g_pending_profile_apply)
        return;
    // Request and text are taken out first, so each request is served once, whatever its outcome.
    g_pending_profile_apply = 0;
    const std::string input = std::move(g_pending_profile_text);
    g_pending_profile_text.clear();
    if (input.size() > k_profile_input_max) {
        g_pending_profile_from_paste = 0;
        show_toast(translate("Kein QEL-Profil in der Zwischenablage"));
        return;
    }
    const ProfileImportResult result = import_profile_text(input);
    if (result.success && !result.refused.empty())
        show_toast(format_translated(k_profile_value_refused_text, result.refused, ""));
    else
        show_toast(translate(result.success ? "Profil übernommen" : "Kein QEL-Profil in der Zwischenablage"));
    // The text is stored as pasted, and only after it has proved to apply.
    if (result.success && g_pending_profile_from_paste)
        store_pasted_profile(input);
    g_pending_profile_from_paste = 0;
}

void serve_profile_requests()
{
    serve_template_request();
    serve_profile_import();
    // Last, so a paste whose write found the list held by another client gets another try in the
    // same frame.
    serve_saved_profiles_write();
}
