// [SECTION] Store state and defaults
// [SECTION] Field table
// [SECTION] Key tables
// [SECTION] Key lookup
// [SECTION] Reading values
// [SECTION] Setting from a key and a value
// [SECTION] Value text
// [SECTION] Validation
// [SECTION] Boon column order
// [SECTION] Parked settings of windows 2 to 4
#include "core/settings.h"

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <type_traits>

#include "core/settings_fields.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "platform/clock.h"

// [SECTION] Store state and defaults ----------------------------------------------------------------

Settings g_settings;
// Set together with g_settings_dirty_time by mark_settings_dirty, so whoever reads the flag also
// knows when the latest change happened.
uint8_t g_settings_dirty = 0;
uint64_t g_settings_dirty_time = 0;
std::string g_settings_path;
// Becomes 1 when a line for windows 2 to 4 carries "ce", whatever its value; a plain "ce" line
// does not set it.
uint8_t g_window_ce_seen = 0;

// Each call renews the time stamp, so after a run of quick changes it holds the time of the last
// one.
void mark_settings_dirty()
{
    g_settings_dirty = 1;
    g_settings_dirty_time = platform::tick_ms64();
}

// Returns the whole store to its starting state: live settings, the four window slots, and the
// dirty and save-state variables. g_settings_path and g_active_window are left as they are.
void reset_settings_to_defaults()
{
    g_settings = Settings{};
    for (int32_t slot = 0; slot < 4; ++slot)
        reset_parked_window_settings(slot);
    // Cleared after the defaults are in place, so a reset does not itself count as an unsaved
    // change.
    g_settings_dirty = 0;
    g_settings_dirty_time = 0;
    g_window_ce_seen = 0;
    g_settings_save_failing = 0;
    g_settings_save_failed_ms = 0;
    g_settings_refusal_shown_time = UINT64_MAX;
    g_settings_file_state = SettingsFileState::missing;
}

// [SECTION] Field table -----------------------------------------------------------------------------

namespace {

// Not constexpr: a call in the table's constant initialisation stops the build, which is the point.
inline void setting_kind_does_not_match_field_type() {}

// Ties a field's C++ type to the kinds allowed for it. apply_field and append_field cast a void
// pointer by kind alone, so a wrong pairing would read or write memory as the wrong type. int32_t
// is the one type with two kinds, int_flag and integer; a type without a branch here is refused.
template <class T>
constexpr SettingKind checked_kind(SettingKind kind)
{
    bool ok = false;
    if constexpr (std::is_same_v<T, uint8_t>)
        ok = kind == SettingKind::byte_flag;
    else if constexpr (std::is_same_v<T, SharedFlag>)
        ok = kind == SettingKind::shared_flag;
    else if constexpr (std::is_same_v<T, int32_t>)
        ok = kind == SettingKind::int_flag || kind == SettingKind::integer;
    else if constexpr (std::is_same_v<T, float>)
        ok = kind == SettingKind::real;
    else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>)
        ok = kind == SettingKind::text;
    // Reaching this call during constant evaluation is a compile error, so a wrong table entry
    // never gets into a build.
    if (!ok)
        setting_kind_does_not_match_field_type();
    return kind;
}

} // namespace

// Builds the entry of a per-window field. The member's name doubles as its key, so renaming a
// member also changes the key that is looked up. The captureless lambda converts to a plain
// function pointer that finds the field in whichever record it is given.
#define KX_WINDOW(name, kind, decimals)                                                                   \
    SettingField                                                                                          \
    {                                                                                                     \
        #name, checked_kind<decltype(WindowSettings::name)>(SettingKind::kind), decimals, 1,              \
            static_cast<uint16_t>(sizeof(WindowSettings::name)),                                          \
            [](WindowSettings& s) -> void* { return &s.name; }                                            \
    }
// Same for a global field, but the lambda casts the record down to Settings. That is valid only
// when the record really is part of a Settings object, such as g_settings; with a parked window's
// record it would point outside the object. Code that takes a bare WindowSettings must therefore
// test the window flag first.
#define KX_GLOBAL(name, kind, decimals)                                                                   \
    SettingField                                                                                          \
    {                                                                                                     \
        #name, checked_kind<decltype(Settings::name)>(SettingKind::kind), decimals, 0,                    \
            static_cast<uint16_t>(sizeof(Settings::name)),                                                \
            [](WindowSettings& s) -> void* { return &static_cast<Settings&>(s).name; }                    \
    }

// Must stand in the same order as k_setting_keys. The last number is the count of decimals written
// for a real: an opacity of 0.856 is written as 0.86, an x of 120.6 as 121. To add a setting,
// extend this table, k_setting_keys and the count, plus k_window_setting_keys for a per-window
// field; the static_asserts below compare them.
constexpr SettingField k_setting_fields[k_setting_count] = {
    KX_WINDOW(visible, byte_flag, 0),
    KX_WINDOW(locked, byte_flag, 0),
    KX_GLOBAL(images, byte_flag, 0),
    KX_WINDOW(opacity, real, 2),
    KX_WINDOW(x, real, 0),
    KX_WINDOW(y, real, 0),
    KX_WINDOW(w, real, 0),
    KX_WINDOW(h, real, 0),
    KX_WINDOW(tab, text, 0),
    KX_WINDOW(metric, text, 0),
    KX_WINDOW(scope, text, 0),
    KX_WINDOW(bmode, text, 0),
    KX_WINDOW(wmode, text, 0),
    KX_GLOBAL(theme, text, 0),
    KX_WINDOW(clickthru, byte_flag, 0),
    KX_GLOBAL(font, text, 0),
    KX_GLOBAL(fnum, text, 0),
    KX_GLOBAL(fhead, text, 0),
    KX_GLOBAL(fsize, integer, 0),
    KX_GLOBAL(tfx, integer, 0),
    KX_GLOBAL(bar, text, 0),
    KX_GLOBAL(corner, integer, 0),
    KX_GLOBAL(anim, byte_flag, 0),
    KX_GLOBAL(rowh, real, 2),
    KX_GLOBAL(numf, text, 0),
    KX_GLOBAL(extra, text, 0),
    KX_GLOBAL(col_rank, byte_flag, 0),
    KX_GLOBAL(col_spec, byte_flag, 0),
    KX_GLOBAL(wt0, real, 0),
    KX_GLOBAL(wt1, real, 0),
    KX_GLOBAL(wt2, real, 0),
    KX_GLOBAL(wup, real, 1),
    KX_GLOBAL(wdn, real, 1),
    KX_GLOBAL(wfd, real, 1),
    KX_GLOBAL(wfx, byte_flag, 0),
    KX_GLOBAL(sicon, byte_flag, 0),
    KX_WINDOW(bhide, integer, 0),
    KX_WINDOW(top, integer, 0),
    KX_WINDOW(grp, byte_flag, 0),
    KX_WINDOW(who, integer, 0),
    KX_WINDOW(hl, integer, 0),
    KX_WINDOW(bcol, integer, 0),
    KX_WINDOW(mini, byte_flag, 0),
    KX_WINDOW(orient, integer, 0),
    KX_GLOBAL(bamp, byte_flag, 0),
    KX_WINDOW(sort, integer, 0),
    KX_WINDOW(frame, integer, 0),
    KX_GLOBAL(inst, shared_flag, 0),
    KX_WINDOW(ce, byte_flag, 0),
    KX_GLOBAL(dv, integer, 0),
    KX_GLOBAL(drowh, real, 2),
    KX_GLOBAL(rowgap, integer, 0),
    KX_GLOBAL(rt_tot, byte_flag, 0),
    KX_GLOBAL(rt_ps, byte_flag, 0),
    KX_GLOBAL(rt_pct, byte_flag, 0),
    KX_GLOBAL(rt_sep, integer, 0),
    KX_GLOBAL(rt_br, integer, 0),
    KX_GLOBAL(pctrel, integer, 0),
    KX_GLOBAL(lt_cls, byte_flag, 0),
    KX_GLOBAL(rt_cls, byte_flag, 0),
    KX_GLOBAL(sicpos, integer, 0),
    KX_GLOBAL(tb_time, byte_flag, 0),
    KX_GLOBAL(tb_fight, byte_flag, 0),
    KX_GLOBAL(bgc, text, 0),
    KX_GLOBAL(tip_sk, byte_flag, 0),
    KX_GLOBAL(tip_n, integer, 0),
    KX_GLOBAL(oscale, real, 2),
    KX_GLOBAL(seg_gap, integer, 0),
    KX_GLOBAL(trash, byte_flag, 0),
    KX_GLOBAL(pwclick, integer, 0),
    KX_GLOBAL(crowgap, integer, 0),
    KX_GLOBAL(gapv, integer, 0),
    KX_GLOBAL(tblfit, byte_flag, 0),
    KX_GLOBAL(dock, byte_flag, 0),
    KX_GLOBAL(dockw, byte_flag, 0),
    KX_WINDOW(dk, text, 0),
    KX_GLOBAL(dwclick, integer, 0),
    KX_GLOBAL(fy_bbf, byte_flag, 0),
    KX_GLOBAL(fy_hbf, byte_flag, 0),
    KX_GLOBAL(fy_gl, byte_flag, 0),
    KX_GLOBAL(fy_n, integer, 0),
    KX_GLOBAL(fy_br, integer, 0),
    KX_WINDOW(au, integer, 0),
    KX_GLOBAL(au_a, integer, 0),
    KX_GLOBAL(au_dly, integer, 0),
    KX_GLOBAL(au_hov, byte_flag, 0),
    KX_GLOBAL(au_pvp, byte_flag, 0),
    KX_GLOBAL(au_map, byte_flag, 0),
    KX_GLOBAL(sb, byte_flag, 0),
    KX_GLOBAL(sb_l, integer, 0),
    KX_GLOBAL(sb_c, integer, 0),
    KX_GLOBAL(sb_r, integer, 0),
    KX_GLOBAL(st_on, shared_flag, 0),
    KX_GLOBAL(st_nm, byte_flag, 0),
    KX_GLOBAL(st_n, integer, 0),
    KX_GLOBAL(st_sz, integer, 0),
    KX_GLOBAL(st_x, real, 0),
    KX_GLOBAL(st_y, real, 0),
    KX_GLOBAL(cd_on, byte_flag, 0),
    KX_GLOBAL(cd_own, byte_flag, 0),
    KX_GLOBAL(cd_ooc, byte_flag, 0),
    KX_GLOBAL(cd_sc, real, 2),
    KX_GLOBAL(cd_x, real, 0),
    KX_GLOBAL(cd_y, real, 0),
    KX_GLOBAL(su_on, byte_flag, 0),
    KX_GLOBAL(su_trash, byte_flag, 0),
    KX_GLOBAL(su_t, integer, 0),
    KX_GLOBAL(su_x, real, 0),
    KX_GLOBAL(su_y, real, 0),
    KX_GLOBAL(xlock, byte_flag, 0),
    KX_GLOBAL(lang, integer, 0),
    KX_GLOBAL(gp_hide, byte_flag, 0),
    KX_GLOBAL(map_hide, byte_flag, 0),
    KX_GLOBAL(theme_pend, int_flag, 0),
    KX_GLOBAL(clmode, integer, 0),
    KX_GLOBAL(dbid, integer, 0),
    KX_GLOBAL(au_hova, integer, 0),
    KX_GLOBAL(mini_t, real, 1),
    KX_GLOBAL(docks, byte_flag, 0),
    KX_WINDOW(bamps, integer, 0),
    KX_WINDOW(bgo, int_flag, 0),
    KX_WINDOW(bcw, text, 0),
    KX_GLOBAL(ox, real, 0),
    KX_GLOBAL(oy, real, 0),
    KX_WINDOW(bord, text, 0),
    KX_WINDOW(bbg, integer, 0),
    KX_WINDOW(bfg, integer, 0),
    KX_WINDOW(bbar, int_flag, 0),
};

#undef KX_WINDOW
#undef KX_GLOBAL

// [SECTION] Key tables ------------------------------------------------------------------------------

constexpr const char* k_setting_keys[k_setting_count] = {
    "visible", "locked", "images", "opacity", "x", "y", "w", "h", "tab", "metric", "scope", "bmode", "wmode",
    "theme", "clickthru", "font", "fnum", "fhead", "fsize", "tfx", "bar", "corner", "anim", "rowh", "numf",
    "extra", "col_rank", "col_spec", "wt0", "wt1", "wt2", "wup", "wdn", "wfd", "wfx", "sicon", "bhide", "top",
    "grp", "who", "hl", "bcol", "mini", "orient", "bamp", "sort", "frame", "inst", "ce", "dv", "drowh",
    "rowgap", "rt_tot", "rt_ps", "rt_pct", "rt_sep", "rt_br", "pctrel", "lt_cls", "rt_cls", "sicpos",
    "tb_time", "tb_fight", "bgc", "tip_sk", "tip_n", "oscale", "seg_gap", "trash", "pwclick", "crowgap",
    "gapv", "tblfit", "dock", "dockw", "dk", "dwclick", "fy_bbf", "fy_hbf", "fy_gl", "fy_n", "fy_br", "au",
    "au_a", "au_dly", "au_hov", "au_pvp", "au_map", "sb", "sb_l", "sb_c", "sb_r", "st_on", "st_nm", "st_n",
    "st_sz", "st_x", "st_y", "cd_on", "cd_own", "cd_ooc", "cd_sc", "cd_x", "cd_y", "su_on", "su_trash", "su_t",
    "su_x", "su_y", "xlock", "lang", "gp_hide", "map_hide", "theme_pend", "clmode", "dbid", "au_hova",
    "mini_t", "docks", "bamps", "bgo", "bcw", "ox", "oy", "bord", "bbg", "bfg", "bbar",
};

// Has its own order, different from the field table; k_window_field_indexes translates between the
// two.
constexpr const char* k_window_setting_keys[k_window_setting_count] = {
    "visible", "locked", "clickthru", "opacity", "x", "y", "w", "h", "tab", "metric", "scope",
    "bmode", "wmode", "bhide", "top", "grp", "who", "hl", "bcol", "mini", "orient", "sort",
    "frame", "dk", "au", "ce", "bamps", "bgo", "bcw", "bord", "bbg", "bfg", "bbar",
};

// A selection, not the full set: visible, locked, lang and the positions st_x, cd_x and su_x are
// among the keys left out. opacity is a per-window field but stands in the appearance part, so it
// is not repeated for each window.
constexpr const char* k_profile_setting_keys[k_profile_setting_count] = {
    // appearance: written once, with window 1's values
    "theme", "images", "opacity", "font", "fnum", "fhead", "fsize", "tfx", "bar", "corner", "anim", "rowh",
    "numf", "extra", "col_rank", "col_spec", "sicon", "bamp", "inst", "drowh", "rowgap", "rt_tot", "rt_ps",
    "rt_pct", "rt_sep", "rt_br", "pctrel", "lt_cls", "rt_cls", "sicpos", "tb_time", "tb_fight", "bgc",
    "tip_sk", "tip_n", "crowgap", "gapv", "tblfit", "dock", "dockw", "fy_bbf", "fy_hbf", "fy_gl", "fy_n",
    "fy_br", "au_a", "au_dly", "au_hov", "au_pvp", "au_map", "sb", "sb_l", "sb_c", "sb_r", "st_on", "st_nm",
    "st_n", "st_sz", "cd_on", "cd_own", "cd_ooc", "cd_sc", "su_on", "su_trash", "su_t", "gp_hide",
    "map_hide", "au_hova", "mini_t", "docks",
    // window: for window 1 and, prefixed, for every used window 2 to 4
    "tab", "metric", "scope", "bmode", "wmode", "bhide", "top", "grp", "who", "hl", "bcol", "mini",
    "orient", "sort", "frame", "x", "y", "w", "h", "dk", "au", "bamps", "bgo", "bcw", "bord", "bbg", "bfg",
    "bbar",
};

// [SECTION] Key lookup ------------------------------------------------------------------------------

namespace {

// strcmp cannot run at compile time, so this does its work for both the compile-time sort and the
// run-time search, which must agree on the order. Bytes compare as unsigned; a key that is the
// beginning of another sorts first, so "x" comes before "xlock".
constexpr int key_compare(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(static_cast<unsigned char>(*a)) - static_cast<int>(static_cast<unsigned char>(*b));
}

// Field indexes sorted by key, for a binary search: the reader looks up every line.
constexpr std::array<uint8_t, k_setting_count> k_fields_by_key = [] {
    // Holds positions in k_setting_fields, one byte each, which limits the table to 256 fields.
    std::array<uint8_t, k_setting_count> order{};
    for (size_t i = 0; i < k_setting_count; ++i)
        order[i] = static_cast<uint8_t>(i);
    // Insertion sort: the entry at i moves down until its left neighbour is no longer greater. The
    // quadratic cost falls on the compiler, not on the running program.
    for (size_t i = 1; i < k_setting_count; ++i)
        for (size_t j = i; j > 0 && key_compare(k_setting_fields[order[j]].key, k_setting_fields[order[j - 1]].key) < 0; --j) {
            const uint8_t t = order[j];
            order[j] = order[j - 1];
            order[j - 1] = t;
        }
    return order;
}();

// A linear search is enough, since its callers run during compilation; find_setting_field is the
// run-time counterpart. Returns -1 for an unknown key.
constexpr int32_t constexpr_find_field(const char* key)
{
    for (size_t i = 0; i < k_setting_count; ++i)
        if (key_compare(k_setting_fields[i].key, key) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

// The per-window fields in window-key order.
constexpr std::array<uint8_t, k_window_setting_count> k_window_field_indexes = [] {
    std::array<uint8_t, k_window_setting_count> out{};
    // An unknown key would turn -1 into index 255 here; tables_agree looks up the same keys and
    // stops the build in that case.
    for (size_t i = 0; i < k_window_setting_count; ++i)
        out[i] = static_cast<uint8_t>(constexpr_find_field(k_window_setting_keys[i]));
    return out;
}();

// Compares the four hand-written tables at compile time, so a key forgotten in one of them fails
// the build instead of being lost at run time.
constexpr bool tables_agree()
{
    for (size_t i = 0; i < k_setting_count; ++i) {
        // The null test has to come first because key_compare dereferences its arguments; a table
        // with too few entries ends in ones without a key.
        if (!k_setting_fields[i].key || key_compare(k_setting_fields[i].key, k_setting_keys[i]) != 0)
            return false;
        // With a duplicate key the binary search could reach only one of the two fields.
        for (size_t j = 0; j < i; ++j)
            if (key_compare(k_setting_fields[i].key, k_setting_fields[j].key) == 0)
                return false;
    }
    // A window key must exist and be marked per-window; f is tested for -1 before it is used as an
    // index.
    for (size_t i = 0; i < k_window_setting_count; ++i) {
        const int32_t f = constexpr_find_field(k_window_setting_keys[i]);
        if (f < 0 || !k_setting_fields[f].window)
            return false;
    }
    // Profile keys only have to exist, since the list mixes global and per-window fields.
    for (const char* key : k_profile_setting_keys)
        if (constexpr_find_field(key) < 0)
            return false;
    return true;
}
static_assert(tables_agree(), "k_setting_fields, k_setting_keys, k_window_setting_keys and k_profile_setting_keys disagree");

// Adds up the window flags, which are 0 or 1. Compared with the length of k_window_setting_keys,
// this catches a new KX_WINDOW entry whose key was not added to that list.
constexpr size_t count_window_fields()
{
    size_t n = 0;
    for (const SettingField& f : k_setting_fields)
        n += f.window;
    return n;
}
static_assert(count_window_fields() == k_window_setting_count);

} // namespace

// Returns a pointer into the constant table, valid for the whole run, or null for a null or
// unknown key. The match is exact and case-sensitive.
const SettingField* find_setting_field(const char* key)
{
    if (!key)
        return nullptr;
    size_t lo = 0, hi = k_setting_count;
    // A match can lie only in the half-open range from lo up to hi. Each round drops mid as well,
    // so the range shrinks until it is empty.
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const SettingField& f = k_setting_fields[k_fields_by_key[mid]];
        const int c = key_compare(f.key, key);
        if (c == 0)
            return &f;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

// i counts in the order of k_window_setting_keys and must be below k_window_setting_count. Index
// 2, for example, gives clickthru, which is entry 14 of the field table.
const SettingField& window_setting_field(size_t i) { return k_setting_fields[k_window_field_indexes[i]]; }

bool is_setting_key(const char* key) { return find_setting_field(key) != nullptr; }

// False for global keys as well as for unknown ones or null.
bool is_window_setting_key(const char* key)
{
    const SettingField* f = find_setting_field(key);
    return f && f->window;
}

// [SECTION] Reading values --------------------------------------------------------------------------

namespace {

// The blanks of the C locale, spelled out so that the current locale has no say.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Leading blanks, an optional sign, the digits as far as they go; 0 without digits. Saturates at the
// 32-bit range instead of wrapping, so an absurd value still validates to the nearest bound.
int32_t read_decimal(const char* s)
{
    while (is_blank(*s))
        ++s;
    bool negative = false;
    // Takes one sign at most: "+-5" stops at the minus and reads as 0.
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    int64_t v = 0;
    // Further digits are skipped once v has passed the 32-bit range, so v stays below about 2.2e10
    // and cannot overflow 64 bits. "99999999999" stops growing at 9999999999 and comes out as
    // INT32_MAX.
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v <= INT32_MAX)
            v = v * 10 + (*s - '0');
    // Negated before the range check, so "-2147483648" is read exactly.
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A decimal floating-point number with "." whatever the locale; 0 when the text holds none. False
// when the number is infinite, not a number or too large for a float: the setting keeps its value.
bool read_real(const char* s, float& out)
{
    while (is_blank(*s))
        ++s;
    // Remembers the place before a plus is skipped; the underflow branch looks here for a minus.
    const char* start = s;
    // std::from_chars accepts a minus but no plus, so the plus is skipped by hand. A second sign
    // makes the text no number: "+-5" gives 0, not -5.
    if (*s == '+') {
        ++s;
        if (*s == '+' || *s == '-') {
            out = 0.0f;
            return true;
        }
    }
    const char* end = s + std::strlen(s);
    double d = 0.0;
    // Reads as far as the number goes and ignores the rest, so "12px" gives 12; exponents such as
    // "1e3" are accepted.
    const std::from_chars_result r = std::from_chars(s, end, d, std::chars_format::general);
    // No number at all still counts as a value: the field becomes 0, whereas an overflow leaves it
    // alone.
    if (r.ec == std::errc::invalid_argument) {
        out = 0.0f;
        return true;
    }
    // from_chars reports the same error for too large and too small and leaves d unchanged, so the
    // sign of the exponent decides: "1e-400" becomes 0, "1e400" is refused.
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero (as strtod does); overflow is "too large".
        for (const char* p = s; p < r.ptr; ++p)
            if ((*p == 'e' || *p == 'E') && p[1] == '-') {
                out = *start == '-' ? -0.0f : 0.0f;
                return true;
            }
        return false;
    }
    // "inf" and "nan" parse without an error, and "1e39" fits a double but not a float, so all
    // three are stopped here, before the conversion to float.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(FLT_MAX))
        return false;
    out = static_cast<float>(d);
    return true;
}

// False when the value is refused: a text with a control byte (a line end, a Ctrl-Z that the C
// runtime's text mode reads as the end of the file) keeps the field as it was.
bool apply_field(const SettingField& f, WindowSettings& record, const char* value)
{
    // The casts below rely on checked_kind having matched each kind to its field type at compile
    // time. For a global field, record must be g_settings.
    void* p = f.place(record);
    switch (f.kind) {
    // The three flag kinds store 0 or 1, whatever number is given: "7" becomes 1 and "yes", having
    // no digits, becomes 0.
    case SettingKind::byte_flag:
        *static_cast<uint8_t*>(p) = read_decimal(value) != 0;
        break;
    case SettingKind::shared_flag:
        static_cast<SharedFlag*>(p)->store(read_decimal(value) != 0);
        break;
    case SettingKind::int_flag:
        *static_cast<int32_t*>(p) = read_decimal(value) != 0;
        break;
    // Stored as read; the allowed range is applied later by the validate functions.
    case SettingKind::integer:
        *static_cast<int32_t*>(p) = read_decimal(value);
        break;
    case SettingKind::real: {
        float v = 0.0f;
        // A refused number keeps the old value but does not make the function return false; that
        // result is kept for text.
        if (read_real(value, v))
            *static_cast<float*>(p) = v;
        break;
    }
    case SettingKind::text:
        // Tested before the copy, so a refused text leaves the old one whole.
        if (has_control_byte(value))
            return false;
        // f.size is the size of the field's whole char array and bounds the copy.
        copy_line_bounded(static_cast<char*>(p), f.size, value);
        break;
    }
    return true;
}

} // namespace

// Counts bytes below 0x20, tab included, and 0x7F. Without the cast, UTF-8 bytes from 0x80 up
// could be negative where char is signed and would pass for control bytes.
bool has_control_byte(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F')
            return true;
    return false;
}

// [SECTION] Setting from a key and a value ----------------------------------------------------------

bool apply_setting(const char* key, const char* value)
{
    const SettingField* f = find_setting_field(key);
    // An unknown key or a null value counts as success, so false means just one thing: a text was
    // refused. Nothing is validated here; call validate_settings afterwards.
    return !f || !value || apply_field(*f, g_settings, value);
}

// The result means something else than in apply_setting: false for a null value or a name that is
// no window setting, true once the field was addressed, even if its text was refused and the old
// one kept.
bool apply_window_setting(WindowSettings& settings, const char* name, const char* value)
{
    const SettingField* f = find_setting_field(name);
    // Global fields are turned away because their accessor needs a full Settings object, which
    // this record need not be.
    if (!f || !f->window || !value)
        return false;
    apply_field(*f, settings, value);
    return true;
}

// Routes one key and value. "w3.x" goes to the parked record of window 3, "x" to g_settings. A
// prefix outside 2 to 4, such as "w5.x", falls through to apply_setting, where it is unknown and
// ignored. False is returned only for a refused text.
bool apply_setting_line(const char* key, const char* value)
{
    if (!key || !value)
        return true;
    // The tests run left to right and stop at the first mismatch, so a short key such as "w" is
    // not read past its end. Real keys like "wt0" or "who" fail at the second character.
    if (key[0] == 'w' && key[1] >= '2' && key[1] <= '4' && key[2] == '.') {
        // Slots count from 0 while keys count from 1: "w2." is slot 1 and "w4." is slot 3.
        const int32_t slot = key[1] - '1';
        const char* name = key + 3;
        if (std::strcmp(name, "used") == 0) {
            set_window_slot_used(slot, read_decimal(value) != 0); // the used flag is never swapped
            return true;
        }
        // Parked values are taken only while window 1 is the active one. Otherwise, and for
        // unknown or global names, the line is skipped and still reported as fine.
        if (!is_window_setting_key(name) || g_active_window != 0)
            return true;
        if (std::strcmp(name, "ce") == 0)
            g_window_ce_seen = 1;
        // slot is 1 to 3 at this point, so the pointer is not null.
        WindowSettings& parked = *parked_window_settings(slot);
        const bool taken = apply_field(*find_setting_field(name), parked, value);
        // As if the window were swapped in and validate_settings ran: the globals and that window.
        validate_global_settings();
        // Passing the slot lets a dock link to the window itself be recognised. Bounds apply at
        // once: "w3.w" with the value 50 is stored as 50 and raised to 120 here.
        validate_window_settings(parked, slot);
        return taken;
    }
    // Unprefixed lines are stored without validation, unlike the prefixed ones above.
    return apply_setting(key, value);
}

// [SECTION] Value text ------------------------------------------------------------------------------

namespace {

void append_integer(std::string& out, int32_t v)
{
    // The longest value, -2147483648, has 11 characters, so the conversion cannot fail and its
    // result needs no check.
    char buf[16];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Writes fixed notation with a point, whatever the locale, which read_real can read back. The
// largest negative float with 2 decimals takes 1 + 39 + 1 + 2 = 43 characters, so the buffer has
// room to spare.
void append_real(std::string& out, float v, int decimals)
{
    char buf[64];
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, decimals);
    if (r.ec == std::errc())
        out.append(buf, r.ptr);
    else
        out.push_back('0'); // only a float beyond 1e60 would not fit; no setting can hold one
}

// The counterpart of apply_field: the same kinds with the same casts, so a new kind needs a branch
// in both.
void append_field(std::string& out, const SettingField& f, const WindowSettings& record)
{
    // The accessor takes a mutable record; the const is cast away just to get the address, and
    // nothing is written through it.
    const void* p = f.place(const_cast<WindowSettings&>(record));
    switch (f.kind) {
    case SettingKind::byte_flag:
        append_integer(out, *static_cast<const uint8_t*>(p));
        break;
    case SettingKind::shared_flag:
        append_integer(out, static_cast<const SharedFlag*>(p)->load());
        break;
    case SettingKind::int_flag:
    case SettingKind::integer:
        append_integer(out, *static_cast<const int32_t*>(p));
        break;
    case SettingKind::real:
        append_real(out, *static_cast<const float*>(p), f.decimals);
        break;
    case SettingKind::text:
        {
        const char* text = static_cast<const char*>(p);
        size_t n = 0;
        // Stops at the end of the array too, so a text that fills it without a terminator is not
        // read beyond its field.
        while (n < f.size && text[n])
            ++n;
        out.append(text, n);
    }
        break;
    }
}

} // namespace

// For callers that already hold a field, for instance from window_setting_field, and need no
// lookup. With a global field, record must be g_settings.
void append_setting_field_value(std::string& out, const SettingField& f, const WindowSettings& record)
{
    append_field(out, f, record);
}

// Reads g_settings, so a per-window key gives the value of the window that is swapped in. On
// false, out is unchanged.
bool append_setting_value(std::string& out, const char* key)
{
    const SettingField* f = find_setting_field(key);
    if (!f)
        return false;
    append_field(out, *f, g_settings);
    return true;
}

bool append_window_setting_value(std::string& out, const WindowSettings& settings, const char* name)
{
    const SettingField* f = find_setting_field(name);
    // Global fields are refused for the same reason as in apply_window_setting: the record may be
    // a bare WindowSettings.
    if (!f || !f->window)
        return false;
    append_field(out, *f, settings);
    return true;
}

// [SECTION] Validation ------------------------------------------------------------------------------

namespace {

void clamp_int(int32_t& v, int32_t lo, int32_t hi)
{
    if (v < lo)
        v = lo;
    else if (v > hi)
        v = hi;
}

// Not a number becomes the lower bound.
void clamp_real(float& v, float lo, float hi)
{
    // Comparisons with NaN are false, so without the explicit test it would pass both bounds
    // unchanged. Infinities are caught by the comparisons.
    if (std::isnan(v) || v < lo)
        v = lo;
    else if (v > hi)
        v = hi;
}

// Any non-zero value counts as on, so -1 becomes 1.
void to_flag(int32_t& v) { v = v != 0; }
// Here a negative value counts as off: -1 becomes 0, 2 becomes 1.
void positive_to_flag(int32_t& v) { v = v > 0 ? 1 : 0; }

// The match is exact and case-sensitive. Both array sizes are deduced, so text must be a real char
// array, not a pointer.
template <size_t N, size_t M>
void keep_one_of(char (&text)[N], const char* const (&allowed)[M])
{
    for (const char* a : allowed)
        if (std::strcmp(text, a) == 0)
            return;
    copy_line_bounded(text, N, allowed[0]); // the first allowed text is the default
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns size when there is no terminator within the array.
size_t bounded_length(const char* text, size_t size)
{
    size_t n = 0;
    while (n < size && text[n])
        ++n;
    return n;
}

// Reads the digits at s into v, saturating far above any allowed value; returns the end.
const char* read_digits(const char* s, int32_t& v)
{
    v = 0;
    // Digits past the limit are skipped rather than added, so v stays at or below 999999:
    // "1234567" gives 123456. The caller's range check still sees a value that is too large.
    for (; is_digit(*s); ++s)
        if (v < 100000)
            v = v * 10 + (*s - '0');
    return s;
}

// 13 column widths of at most 400, comma-separated; rewritten in normal form, else emptied.
void validate_column_widths(char (&bcw)[80])
{
    // An empty text, the normal case of no stored widths, leaves here too.
    if (!is_digit(bcw[0])) {
        bcw[0] = '\0';
        return;
    }
    int32_t widths[13];
    int count = 0;
    bool in_range = true;
    const char* s = bcw;
    for (;;) {
        s = read_digits(s, widths[count]);
        in_range = in_range && widths[count] <= 400;
        ++count;
        // Steps over a comma only when a digit follows and there is room for another width, which
        // keeps count within the array. A trailing comma stays at s for the test below.
        if (*s == ',' && count < 13 && is_digit(s[1]))
            ++s;
        else
            break;
    }
    // One comma after the last width is tolerated; it disappears when the text is rewritten.
    const bool ends = *s == '\0' || (*s == ',' && s[1] == '\0');
    if (count != 13 || !ends || !in_range) {
        std::memset(bcw, 0, sizeof bcw);
        return;
    }
    // 13 widths of up to 3 digits, 12 commas and the terminator need 52 bytes, so the conversions
    // below cannot run out of room. Normal form also drops leading zeros: "040" becomes "40".
    char out[80];
    size_t n = 0;
    for (int i = 0; i < 13; ++i) {
        if (i > 0)
            out[n++] = ',';
        const std::to_chars_result r = std::to_chars(out + n, out + sizeof out - 1, widths[i]);
        n = static_cast<size_t>(r.ptr - out);
    }
    out[n] = '\0';
    copy_line_bounded(bcw, sizeof bcw, out);
}

// A link is exactly two characters, a window number 1 to 4 and one of t, b, l, r; an empty text is
// valid and means no link.
void validate_dock_link(char (&dk)[4], int32_t window_index)
{
    if (dk[0] == '\0')
        return;
    // window_index counts from 0, so '1' + window_index is the window's own digit and a link to
    // itself is refused: for index 1, "2t" is emptied and "1b" kept.
    const bool ok = dk[1] != '\0' && dk[2] == '\0' && dk[0] >= '1' && dk[0] <= '4' &&
                    dk[0] != static_cast<char>('1' + window_index) &&
                    (dk[1] == 't' || dk[1] == 'b' || dk[1] == 'l' || dk[1] == 'r');
    if (!ok)
        std::memset(dk, 0, sizeof dk);
}

// The first entry of each of these lists is what keep_one_of falls back to, so changing which one
// comes first changes the default.
constexpr const char* k_view_keys[] = {"dmg",    "boons",   "taken",  "cc",   "def",    "deaths",
                                       "tskill", "cleanse", "debuff", "raid", "compact"};
constexpr const char* k_metric_keys[] = {"dps", "total", "pct"};
constexpr const char* k_scope_keys[] = {"boss", "all", "phase"};
constexpr const char* k_boon_mode_keys[] = {"recv", "gen", "gensq"};
constexpr const char* k_window_mode_keys[] = {"nm", "cm"};

} // namespace

// Works on any record, live or parked, and touches per-window fields only. window_index counts
// from 0 and matters just for the dock link.
void validate_window_settings(WindowSettings& s, int32_t window_index)
{
    clamp_real(s.opacity, 0.0f, 1.0f);
    // One bad coordinate replaces all four, so the rectangle is not a mix of old and default
    // values. This runs before the minimum sizes because NaN would slip through those comparisons.
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.w) || !std::isfinite(s.h)) {
        s.x = 120.0f;
        s.y = 160.0f;
        s.w = 520.0f;
        s.h = 520.0f;
    }
    if (s.w < 120.0f)
        s.w = 120.0f;
    if (s.h < 48.0f)
        s.h = 48.0f;
    keep_one_of(s.tab, k_view_keys);
    keep_one_of(s.metric, k_metric_keys);
    keep_one_of(s.scope, k_scope_keys);
    keep_one_of(s.bmode, k_boon_mode_keys);
    keep_one_of(s.wmode, k_window_mode_keys);
    // Keeps the low 12 bits: 0x1003 becomes 0x003, and -1 becomes 4095.
    s.bhide &= 0xFFF;
    s.bamps &= 0xFFF;
    to_flag(s.bgo);
    validate_column_widths(s.bcw);
    // A valid order is parsed and written back in normal form, where the natural order becomes an
    // empty text; an invalid one is emptied as well.
    int32_t order[12];
    if (parse_column_order(s.bord, order))
        format_column_order(order, s.bord, sizeof s.bord);
    else
        std::memset(s.bord, 0, sizeof s.bord);
    clamp_int(s.bbg, 0, 4);
    clamp_int(s.bfg, 0, 4);
    to_flag(s.bbar);
    // Other numbers go to 0, not to the nearest choice: 7 becomes 0.
    if (s.top != 0 && s.top != 5 && s.top != 10)
        s.top = 0;
    positive_to_flag(s.who);
    clamp_int(s.hl, 0, 2);
    clamp_int(s.bcol, 0, 2);
    positive_to_flag(s.orient);
    clamp_int(s.sort, 0, 2);
    clamp_int(s.frame, 0, 2);
    validate_dock_link(s.dk, window_index);
    clamp_int(s.au, 0, 2);
}

// Works on g_settings directly and leaves the per-window fields alone, so apply_setting_line can
// pair it with a parked window.
void validate_global_settings()
{
    Settings& s = g_settings;
    // ox and oy stand or fall together: if either is not finite or lies outside -1 to 20000, both
    // return to -1.
    if (!std::isfinite(s.ox) || !std::isfinite(s.oy) || s.ox < -1.0f || s.oy < -1.0f || s.ox > 20000.0f ||
        s.oy > 20000.0f) {
        s.ox = -1.0f;
        s.oy = -1.0f;
    }
    // 0 is a value of its own and is kept; other sizes are brought into 10 to 28, so 5 becomes 10.
    if (s.fsize != 0)
        clamp_int(s.fsize, 10, 28);
    clamp_int(s.tfx, 0, 2);
    clamp_int(s.corner, 0, 3);
    clamp_real(s.rowh, 1.3f, 3.0f);
    clamp_real(s.wt0, 0.0f, 200000.0f);
    clamp_real(s.wt1, 0.0f, 200000.0f);
    clamp_real(s.wt2, 0.0f, 200000.0f);
    clamp_real(s.wup, 0.0f, 10.0f);
    clamp_real(s.wdn, 0.0f, 20.0f);
    clamp_real(s.wfd, 0.0f, 3.0f);
    clamp_real(s.drowh, 1.1f, 3.0f);
    clamp_int(s.rowgap, 0, 20);
    clamp_int(s.rt_sep, 0, 3);
    clamp_int(s.rt_br, 0, 3);
    positive_to_flag(s.pctrel);
    positive_to_flag(s.sicpos);
    // Needs a leading '#' and exactly seven characters in all; "#12345" has six and is emptied.
    if (s.bgc[0] != '#' || bounded_length(s.bgc, sizeof s.bgc) != 7)
        std::memset(s.bgc, 0, sizeof s.bgc);
    clamp_int(s.tip_n, 3, 10);
    clamp_real(s.oscale, 0.7f, 1.6f);
    // Unlisted values fall back to 30, not to 0: 20 becomes 30.
    if (s.seg_gap != 0 && s.seg_gap != 15 && s.seg_gap != 30 && s.seg_gap != 60)
        s.seg_gap = 30;
    positive_to_flag(s.pwclick);
    // Negative values collapse to -1, which stays distinct from 0; the rest is capped at 20.
    if (s.crowgap < 0)
        s.crowgap = -1;
    else if (s.crowgap > 20)
        s.crowgap = 20;
    positive_to_flag(s.gapv);
    positive_to_flag(s.dwclick);
    clamp_int(s.fy_n, 0, 3);
    clamp_int(s.fy_br, 40, 100);
    clamp_int(s.au_a, 0, 100);
    clamp_int(s.au_dly, 0, 60);
    positive_to_flag(s.au_hova);
    clamp_real(s.mini_t, 0.0f, 5.0f);
    clamp_int(s.sb_l, 0, 9);
    clamp_int(s.sb_c, 0, 9);
    clamp_int(s.sb_r, 0, 9);
    clamp_int(s.st_n, 3, 12);
    clamp_int(s.st_sz, 24, 72);
    clamp_real(s.cd_sc, 0.8f, 3.0f);
    clamp_int(s.su_t, 4, 60);
    clamp_int(s.lang, 0, 3);
}

// Covers the globals and the window now held in g_settings. Parked windows are not visited;
// apply_setting_line validates those as their lines come in.
void validate_settings()
{
    validate_global_settings();
    validate_window_settings(g_settings, g_active_window);
}

// [SECTION] Boon column order -----------------------------------------------------------------------

bool parse_column_order(const char* text, int32_t order[12])
{
    // Filled with the natural order first, so the caller has a usable order even when the result
    // is false.
    for (int32_t i = 0; i < 12; ++i)
        order[i] = i;
    if (!text || !is_digit(text[0]))
        return false;
    // Twelve numbers from 0 to 11 without a repeat are necessarily a full permutation, so no
    // further check is needed.
    bool seen[12] = {};
    // Collected apart from order, so a text that fails halfway does not leave a partial result
    // behind.
    int32_t parsed[12];
    const char* s = text;
    for (int i = 0; i < 12; ++i) {
        int32_t v = 0;
        s = read_digits(s, v);
        // The range test must precede the lookup, as v indexes seen; read_digits does not yield
        // negative numbers.
        if (v > 11 || seen[v])
            return false;
        seen[v] = true;
        parsed[i] = v;
        // A comma with a digit after it is required between entries, and the text must end after
        // the twelfth. A trailing comma is refused here, unlike in validate_column_widths.
        if (i < 11) {
            if (s[0] != ',' || !is_digit(s[1]))
                return false;
            ++s;
        }
    }
    if (*s != '\0')
        return false;
    std::memcpy(order, parsed, sizeof parsed);
    return true;
}

bool parse_column_order(int32_t order[12]) { return parse_column_order(g_settings.bord, order); }

// Writes the natural order 0 to 11 as an empty text. parse_column_order answers that with false
// but fills in the same order, so the round trip keeps it.
void format_column_order(const int32_t order[12], char* dst, size_t size)
{
    if (!dst || size == 0)
        return;
    bool identity = true;
    for (int32_t i = 0; i < 12; ++i)
        identity = identity && order[i] == i;
    // Even twelve 11-character integers with 11 commas and the terminator need just 144 bytes.
    char out[160];
    size_t n = 0;
    if (!identity)
        for (int i = 0; i < 12; ++i) {
            if (i > 0)
                out[n++] = ',';
            const std::to_chars_result r = std::to_chars(out + n, out + sizeof out - 1, order[i]);
            n = r.ec == std::errc() ? static_cast<size_t>(r.ptr - out) : n;
        }
    out[n] = '\0';
    copy_line_bounded(dst, size, out); // bounded by the room in the buffer
}

// Changes the window held in g_settings and does not mark the settings dirty; that is left to the
// caller.
void format_column_order(const int32_t order[12]) { format_column_order(order, g_settings.bord, sizeof g_settings.bord); }

// [SECTION] Parked settings of windows 2 to 4 ------------------------------------------------------

WindowSettings* parked_window_settings(int32_t slot)
{
    // Null for slot 0 and for anything outside 1 to 3, so test the result unless the slot is
    // already known to be in range.
    return slot >= 1 && slot <= 3 ? &g_window_slots[slot].settings : nullptr;
}

bool window_slot_used(int32_t slot) { return slot >= 1 && slot <= 3 && g_window_slots[slot].used; }

// Slots outside 1 to 3 are ignored silently; the used flag of slot 0 cannot be set here.
void set_window_slot_used(int32_t slot, bool used)
{
    if (slot >= 1 && slot <= 3)
        g_window_slots[slot].used = used ? 1 : 0;
}

// Accepts slot 0, unlike the functions above, because reset_settings_to_defaults clears all four
// slots.
void reset_parked_window_settings(int32_t slot)
{
    if (slot >= 0 && slot <= 3) {
        g_window_slots[slot].used = 0;
        g_window_slots[slot].settings = fresh_window_settings();
    }
}
