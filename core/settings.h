// Settings store: the 128 settings in one record, their keys, reading a key and value, the repair of
// out-of-range values, and "fenster.ini" with its autosave.
//
// [SECTION] Flags shared with the event threads
// [SECTION] The per-window settings
// [SECTION] The settings record
// [SECTION] Store state
// [SECTION] Key tables
// [SECTION] Setting from a key and a value
// [SECTION] Validation and the boon column order
// [SECTION] Parked settings of windows 2 to 4
// [SECTION] The settings file and the autosave
//
// Only the render thread (and load and unload) writes any of this; there is no lock. The two flags
// `inst` and `st_on` are also read on the loader's event threads, so they are atomic bytes.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// [SECTION] Flags shared with the event threads

// A byte flag that another thread reads: every read and write is one relaxed atomic byte access. It
// copies like a plain byte so that `Settings` stays a copyable record.
struct SharedFlag {
    std::atomic<uint8_t> value;

    constexpr explicit SharedFlag(uint8_t v = 0) : value(v) {}
    SharedFlag(const SharedFlag& other) : value(other.load()) {}
    SharedFlag& operator=(const SharedFlag& other)
    {
        store(other.load());
        return *this;
    }
    SharedFlag& operator=(uint8_t v)
    {
        store(v);
        return *this;
    }
    operator uint8_t() const { return load(); }
    uint8_t load(std::memory_order order = std::memory_order_relaxed) const { return value.load(order); }
    void store(uint8_t v, std::memory_order order = std::memory_order_relaxed) { value.store(v, order); }
};

// [SECTION] The per-window settings

// The 33 settings that every meter window has of its own. `g_settings` holds those of the window whose
// state is swapped in (window 1 when none is); windows 2 to 4 park theirs elsewhere. The defaults here
// are window 1's; a fresh window 2 to 4 starts from `fresh_window_settings()`.
struct WindowSettings {
    uint8_t visible = 1;
    uint8_t locked = 0;
    uint8_t clickthru = 1;
    float opacity = 0.92f;
    float x = 120.0f;
    float y = 160.0f;
    float w = 520.0f;
    float h = 520.0f;
    char tab[8] = "dmg";
    char metric[8] = "dps";
    char scope[8] = "boss";
    char bmode[8] = "recv";
    char wmode[4] = "nm";
    int32_t bhide = 0;  // bit i hides the i-th tracked boon
    int32_t bamps = 15; // bit i colours the i-th tracked boon by the traffic light
    int32_t bgo = 0;    // 32-bit flag
    char bcw[80] = "";  // 13 column widths, "%d,%d,..."
    char bord[40] = ""; // boon column order, a permutation of 0..11; empty for 0..11
    int32_t bbg = 0;
    int32_t bfg = 0;
    int32_t bbar = 0; // 32-bit flag
    int32_t top = 0;
    uint8_t grp = 0;
    int32_t who = 0;
    int32_t hl = 1;
    int32_t bcol = 0;
    uint8_t mini = 0;
    int32_t orient = 0;
    int32_t sort = 0;
    int32_t frame = 1;
    char dk[4] = ""; // dock link: target window "1".."4" and side "t", "b", "l", "r"
    int32_t au = 0;
    uint8_t ce = 0;
};

// The per-window settings of a window 2 to 4 that was never set up: the window's own position and size.
constexpr WindowSettings fresh_window_settings()
{
    WindowSettings s;
    s.x = 150.0f;
    s.y = 190.0f;
    s.w = 420.0f;
    s.h = 360.0f;
    return s;
}

// [SECTION] The settings record

// The 95 global settings follow the per-window part, so `g_settings.x` and `g_settings.theme` both work
// and the per-window part can be exchanged as one `WindowSettings`.
struct Settings : WindowSettings {
    uint8_t images = 1;
    float ox = -1.0f;
    float oy = -1.0f;
    char theme[16] = "details";
    char font[12] = "nexus";
    char fnum[12] = "same";
    char fhead[12] = "same";
    int32_t fsize = 0;
    int32_t tfx = 1;
    char bar[12] = "glanz";
    int32_t corner = 0;
    uint8_t anim = 1;
    float rowh = 1.9f;
    char numf[8] = "voll";
    char extra[8] = "beides";
    uint8_t col_rank = 1;
    uint8_t col_spec = 1;
    uint8_t sicon = 1;
    uint8_t bamp = 1;
    SharedFlag inst{1}; // read by the combat callbacks
    float wt0 = 15000.0f;
    float wt1 = 25000.0f;
    float wt2 = 32000.0f;
    float wup = 1.0f;
    float wdn = 3.0f;
    float wfd = 0.3f;
    uint8_t wfx = 1;
    int32_t dv = 0; // 0: settings from before the "details" design
    float drowh = 1.45f;
    int32_t rowgap = 1;
    uint8_t rt_tot = 1;
    uint8_t rt_ps = 1;
    uint8_t rt_pct = 1;
    int32_t rt_sep = 0;
    int32_t rt_br = 0;
    int32_t pctrel = 0;
    uint8_t lt_cls = 0;
    uint8_t rt_cls = 0;
    int32_t sicpos = 0;
    uint8_t tb_time = 1;
    uint8_t tb_fight = 1;
    char bgc[10] = "";
    uint8_t tip_sk = 1;
    int32_t tip_n = 5;
    float oscale = 1.0f;
    int32_t seg_gap = 30;
    uint8_t trash = 1;
    int32_t pwclick = 0;
    int32_t crowgap = -1;
    int32_t gapv = 0;
    uint8_t tblfit = 1;
    int32_t dwclick = 0;
    uint8_t dock = 1;
    uint8_t dockw = 1;
    uint8_t fy_bbf = 1;
    uint8_t fy_hbf = 1;
    uint8_t fy_gl = 1;
    int32_t fy_n = 2;
    int32_t fy_br = 100;
    int32_t au_a = 30;
    int32_t au_dly = 8;
    uint8_t au_hov = 1;
    uint8_t au_pvp = 0;
    uint8_t au_map = 0;
    int32_t au_hova = 0;
    float mini_t = 0.6f;
    uint8_t docks = 0;
    uint8_t sb = 0;
    int32_t sb_l = 1;
    int32_t sb_c = 4;
    int32_t sb_r = 9;
    SharedFlag st_on{0}; // read by the skill-cast history
    uint8_t st_nm = 1;
    int32_t st_n = 8;
    int32_t st_sz = 40;
    float st_x = -1.0f;
    float st_y = -1.0f;
    uint8_t cd_on = 0;
    uint8_t cd_own = 1;
    uint8_t cd_ooc = 1;
    float cd_sc = 1.4f;
    float cd_x = -1.0f;
    float cd_y = -1.0f;
    uint8_t su_on = 0;
    uint8_t su_trash = 0;
    int32_t su_t = 12;
    float su_x = -1.0f;
    float su_y = -1.0f;
    uint8_t xlock = 0;
    int32_t lang = 0;
    uint8_t gp_hide = 1;
    uint8_t map_hide = 0;
    int32_t theme_pend = 0; // 32-bit flag
    int32_t clmode = 0;
    int32_t dbid = 0;
};

extern Settings g_settings;

// [SECTION] Store state

// "Dirty" is always the pair: the flag and the tick of the change (mark_settings_dirty).
extern uint8_t g_settings_dirty;
extern uint64_t g_settings_dirty_time;
extern std::string g_settings_path; // "<add-on folder>/fenster.ini"; empty without a folder
extern uint8_t g_window_ce_seen;    // a "w%d.ce" key was applied; read and cleared at load
// What the load found of "fenster.ini". A file that exists but could not be read (held open without
// sharing by a virus scanner or a sync tool, no read permission, a folder in its place) holds the
// user's settings while the store holds only the defaults: it is never written over in that load.
enum class SettingsFileState : uint8_t { missing, read, unreadable };
extern SettingsFileState g_settings_file_state;

// Sets the dirty flag with the current tick.
void mark_settings_dirty();

// Every setting, the parked windows 2 to 4 and the store state back to the built-in defaults
// (`g_settings_path` is left alone).
void reset_settings_to_defaults();

// [SECTION] Key tables

constexpr size_t k_setting_count = 128;
constexpr size_t k_window_setting_count = 33;
constexpr size_t k_profile_setting_count = 98;

// Every key in the order of "fenster.ini".
extern const char* const k_setting_keys[k_setting_count];
// The per-window keys in the order of the window lines of "fenster.ini".
extern const char* const k_window_setting_keys[k_window_setting_count];
// The keys of the profile text: 70 appearance keys, then 28 window keys.
extern const char* const k_profile_setting_keys[k_profile_setting_count];

bool is_setting_key(const char* key);
bool is_window_setting_key(const char* key);

// [SECTION] Setting from a key and a value

// Sets the setting named by `key` in `g_settings` from the value text; an unknown key is ignored. No
// validation, no dirty flag. Floats that read as infinite or not a number keep the old value. A text
// with a control byte (see has_control_byte) is refused: the setting keeps its value and the result is
// false (true otherwise, an unknown key included).
bool apply_setting(const char* key, const char* value);
// The same for a per-window key on a parked window's settings; false when `name` is no per-window key.
bool apply_window_setting(WindowSettings& settings, const char* name, const char* value);
// One pair of the settings file or a profile text: "w2." to "w4." keys go to that window, all other
// keys to apply_setting. False when the value was refused, as apply_setting says.
bool apply_setting_line(const char* key, const char* value);
// A byte below 0x20 or 0x7F: never part of a text setting (a line end would split its line of the
// file, a Ctrl-Z ends a file read as text on Windows).
bool has_control_byte(std::string_view text);

// Appends the value of one setting of `g_settings` in its file form ("%d", the text, or a float with
// its fixed decimals); false for an unknown key.
bool append_setting_value(std::string& out, const char* key);
bool append_window_setting_value(std::string& out, const WindowSettings& settings, const char* name);

// [SECTION] Validation and the boon column order

// Repairs every setting of `g_settings`; the per-window part as the window swapped in.
void validate_settings();
// The global settings only.
void validate_global_settings();
// The per-window part of one window; `window_index` 0..3 (window 1..4) matters for the dock link.
void validate_window_settings(WindowSettings& settings, int32_t window_index);

// `bord` of `g_settings` (or the given text) as 12 column indexes; false, with 0..11, unless it is a
// permutation of 0..11.
bool parse_column_order(int32_t order[12]);
bool parse_column_order(const char* text, int32_t order[12]);
// Writes the order into `bord` of `g_settings` (or the given buffer): empty for 0..11 in order.
void format_column_order(const int32_t order[12]);
void format_column_order(const int32_t order[12], char* dst, size_t size);

// [SECTION] Parked settings of windows 2 to 4

// The per-window settings and used flag of windows 2 to 4 while they are not swapped in, by slot 1 to 3
// (window 2 to 4): the `settings` and `used` of the window records (core/window_records.h). Slot 0
// exists but never holds a window.

// Null for a slot outside 1..3.
WindowSettings* parked_window_settings(int32_t slot);
bool window_slot_used(int32_t slot);
void set_window_slot_used(int32_t slot, bool used);
// The slot's settings and used flag back to a never-used window's (the rest of the record stays).
void reset_parked_window_settings(int32_t slot);

// [SECTION] The settings file and the autosave

// Reads the file (binary, lines ending at LF or CR LF, at most k_settings_file_max bytes) line by line
// (256-byte line buffer) into apply_setting_line, spreads window 1's `ce` to windows 2 to 4 when no
// window line had one, then validate_settings, and notes what it found in g_settings_file_state. False
// when the file did not open (nothing changed then), a read failed or the file holds more than the bound.
bool read_settings_file(const std::string& path);

// The whole text of "fenster.ini" for the current settings: the 128 keys with window 1's values, but
// per used window 2 to 4 its "w%d.used=1" and its 33 lines before the last key ("bbar"), which thus
// ends every whole file. Needs no window swapped in.
void format_settings_file(std::string& out);

// Writes "fenster.ini" (the file it links to, when it is a link) through a temporary file and a
// rename, so a failed or interrupted write keeps the previous file; in place where its folder takes no
// new file. A second game client on the folder writes it too: every key this client has not changed
// since it last read or wrote the file keeps the file's value (the other client's change), a window
// the other opened stays; a key both changed takes this save's value. Clears the dirty flag on success. False (dirty kept) without a path, while a window is
// swapped in, after a load that could not read the file, for a read-only file (kept as the user
// pinned it), or when the write failed.
bool save_settings_file();

// The frame's autosave: saves when the store is dirty, more than 1500 ms have passed since the last
// change and no window is swapped in; after a failed save, tries again at most once a second. While
// another game client holds the file's lock, the frame does not wait for it: the change stays and the
// next frames try again, until k_settings_lock_wait_ms of real time since the first try; then the
// save goes ahead without the lock, as save_settings_file does after its wait. True when it wrote
// the file. A save that is refused because the file could not be read at load shows the
// toast k_settings_not_saved_text, one that fails (the file is read-only, nothing could write it)
// k_settings_not_written_text; either once for each change.
bool autosave_settings_if_due(uint64_t now_ms);
constexpr uint64_t k_settings_autosave_delay_ms = 1500;
// What is read of "fenster.ini" (the add-on writes some 10 KB): a larger file is read up to here and
// counts as unreadable, so it is never written over.
constexpr size_t k_settings_file_max = 1024u * 1024u;
constexpr uint64_t k_settings_save_retry_ms = 1000;
// How long a save waits for another game client's save of the file to end (the autosave over frames).
constexpr uint32_t k_settings_lock_wait_ms = 500;
constexpr const char* k_settings_not_saved_text = "Einstellungen nicht gespeichert – fenster.ini konnte nicht gelesen werden";
constexpr const char* k_settings_not_written_text = "Einstellungen nicht gespeichert – fenster.ini konnte nicht geschrieben werden";
