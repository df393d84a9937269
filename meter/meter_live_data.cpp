// [SECTION] Shared state
// [SECTION] The companion's answer
// [SECTION] Source choice
// [SECTION] The own text
// [SECTION] The step
#include "meter/meter_live_data.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/frame_state.h"
#include "core/settings.h"
#include "core/view_services.h"
#include "core/window_records.h"
#include "liveview/live_view_parser.h"
#include "liveview/live_view_writer.h"
#include "liveview/number_format.h"
#include "meter/picture_levels.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/system.h"
#include "services/companion_link.h"
#include "services/design_file.h"
#include "uikit/palette.h"
#include "uikit/side_window_data.h"

// [SECTION] Shared state -----------------------------------------------------------------------------

LiveViewModel g_side_view_model;
uint8_t g_side_view_model_ready = 0;
// Zero after a reset, so the next eligible frame builds the side model at once, provided the tick
// counter has already passed 250 ms.
uint64_t g_last_side_build_ms = 0;

// Reused from build to build so that a steady own text does not allocate its buffer again.
static std::string g_own_text;
static std::string g_side_text;
// One buffer serves whichever window is swapped in, so between frames it can hold another window's
// answer. It is read only in a frame whose reader call has just copied into it.
static std::string g_answer_copy;
static std::string g_key_scratch;

void reset_meter_live_data()
{
    // An answer without a PV record counts as version 1, so 0 differs from it and from real
    // versions. The first new answer after a reset therefore raises g_requery_all.
    g_companion_version = 0;
    init_live_view_model(g_side_view_model);
    g_side_view_model_ready = 0;
    g_last_side_build_ms = 0;
    reset_side_window_data();
}

// [SECTION] The companion's answer -------------------------------------------------------------------

bool read_empty_link_state(int32_t, uint32_t handled_seq, bool copy_always, CompanionAnswer& out, std::string& text)
{
    std::lock_guard<std::mutex> lock(g_link_lock);
    out = CompanionAnswer{};
    // The default answer's number is compared like a stored one, so callers see the usual
    // contract: `text` is touched only when the function returns true.
    if (!copy_always && out.seq == handled_seq)
        return false;
    text.clear();
    return true;
}

CompanionAnswerReader g_companion_answer_reader = read_companion_answer;

int32_t read_protocol_version(std::string_view answer)
{
    const size_t at = answer.find("\nPV\t");
    if (at == std::string_view::npos)
        return 1;
    // The marker is four characters long (LF, P, V, TAB), so `i` lands on the sign or first digit.
    // "\nPV\t29" gives 29.
    size_t i = at + 4;
    bool negative = false;
    if (i < answer.size() && (answer[i] == '+' || answer[i] == '-')) {
        negative = answer[i] == '-';
        ++i;
    }
    // The cap leaves at most INT32_MAX + 1 before the next multiplication, so ten times that plus
    // a digit stays far inside 64 bits, however many digits follow.
    int64_t value = 0;
    for (; i < answer.size() && answer[i] >= '0' && answer[i] <= '9'; ++i) {
        value = value * 10 + (answer[i] - '0');
        if (value > INT32_MAX)
            value = static_cast<int64_t>(INT32_MAX) + 1; // keeps the saturation without overflow
    }
    // INT32_MAX + 1 marks saturation in both directions. "-2147483648" lands on it too and returns
    // INT32_MIN, which is the exact value.
    if (negative)
        return value > INT32_MAX ? INT32_MIN : static_cast<int32_t>(-value);
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// [SECTION] Source choice ----------------------------------------------------------------------------

bool companion_serves_view(int32_t version, std::string_view tab, bool overall_total, bool owns_player_window)
{
    // The ladder runs from new versions to old: each version test accepts what is left, then the
    // next tab test rejects what older versions lack. Keep that order. Version 26 with tab
    // "cleanse" is refused at the second tab test, while "deaths" passes at the >= 26 test.
    if (version >= 29)
        return true;
    if (tab == "raid")
        return false;
    if (version >= 28)
        return true;
    if (tab == "cleanse" || tab == "debuff")
        return false;
    if (version >= 26)
        return true;
    if (tab == "deaths" || tab == "tskill")
        return false;
    if (version >= 25)
        return true;
    // Below version 25 the ordinary tabs are still served, but neither the overall total nor the
    // window that owns the player window.
    return !overall_total && !owns_player_window;
}

LiveSource choose_live_source(const LiveSourceInputs& in)
{
    if (!in.ok || !in.online || in.too_old)
        return LiveSource::own;
    // With `ce` on, the companion is used from version 31 up. companion_serves_view accepts every
    // view from 29 on, so it refuses nothing in that case.
    if (in.ce && in.version <= 30)
        return LiveSource::own;
    return companion_serves_view(in.version, in.tab, in.overall_total, in.owns_player_window) ? LiveSource::companion
                                                                                               : LiveSource::own;
}

// [SECTION] The own text -----------------------------------------------------------------------------

static bool owns_player_window() { return g_player_window_owner >= 0 && g_player_window_owner == g_active_window; }
static bool is_side_feed_window() { return g_active_window == g_side_feed_window; }
static bool compact_view() { return std::strcmp(g_settings.tab, "compact") == 0; }

// The compact view is requested as "dmg" with metric "dps" and scope "boss", whatever metric and
// scope the window has stored. Request and key both go through these helpers, so they agree on the
// substitution.
static const char* request_view() { return compact_view() ? "dmg" : g_settings.tab; }
static const char* request_metric()
{
    if (compact_view())
        return "dps";
    // The "pct" metric is requested as "total", so switching between the two leaves the key
    // unchanged and causes no early rebuild.
    return std::strcmp(g_settings.metric, "pct") == 0 ? "total" : g_settings.metric;
}
static const char* request_scope() { return compact_view() ? "boss" : g_settings.scope; }
static const std::string& request_player()
{
    // An explicit selection wins. Without one, the window that owns the player window falls back
    // to that window's player.
    if (g_selected_player.empty() && owns_player_window())
        return g_player_window_player;
    return g_selected_player;
}

void fill_view_request(ViewRequest& r)
{
    // Starting from a fresh request matters because the optional fields below are set only under
    // their conditions; an earlier fight, phase or death would otherwise stay in.
    r = ViewRequest{};
    r.tab = request_view();
    r.metric = request_metric();
    r.scope = request_scope();
    r.bmode = g_settings.bmode;
    r.wmode = g_settings.wmode;
    r.design = g_settings.theme;
    // -2 is the overall total and is sent as "g", 0 and up go out as decimal text, and other
    // negative values leave the field at its default.
    if (g_fight_selection == -2)
        r.fight.assign(1, 'g'); // not = "g": GCC 12 warns falsely (-Wrestrict) on that form
    else if (g_fight_selection >= 0)
        r.fight = std::to_string(g_fight_selection);
    r.player = request_player();
    if (g_phase_selection >= 0)
        r.phase = std::to_string(g_phase_selection);
    if (owns_player_window()) {
        r.cmp = g_player_window_compare;
        r.pwin = 1;
    }
    r.seg_gap = g_settings.seg_gap;
    r.trash = g_settings.trash ? 1 : 0;
    if (g_death_selection >= 0)
        r.death = std::to_string(g_death_selection);
    r.tsk = g_selected_skill;
    // These fields are filled only for the side-feed window; the others keep the defaults and do
    // not ask for side values.
    if (is_side_feed_window()) {
        r.cu = (g_settings.cd_on || g_settings.sb) ? 1 : 0;
        r.su = g_settings.su_on ? 1 : 0;
        r.map = g_map_id;
        r.mapnew = g_settings.au_map ? 1 : 0;
    }
    r.ce = g_settings.ce ? 1 : 0;
    r.nb = g_settings.ce ? 1 : 0;
}

static void append_int(std::string& out, int64_t v)
{
    // The longest 64-bit value, -9223372036854775808, takes 20 characters plus the terminator, so
    // 24 is enough.
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    out.append(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

void compose_view_key(std::string& out)
{
    // Values that must show at once when changed belong in this key. What fill_view_request reads
    // but the key omits, such as wmode, reaches the text only with the next timed build, up to 100
    // ms later.
    out.clear();
    out += request_view();
    out += request_metric();
    out += request_scope();
    out += g_settings.bmode;
    out += g_settings.theme;
    out += '|';
    append_int(out, g_fight_selection);
    out += '|';
    out += request_player();
    out += '|';
    append_int(out, g_phase_selection);
    out += '|';
    // The leading 'p' keeps an owned player window with an empty compare value apart from a window
    // that owns none.
    if (owns_player_window()) {
        out += 'p';
        out += g_player_window_compare;
    }
    out += '|';
    append_int(out, g_settings.seg_gap);
    if (g_settings.trash)
        out += 't';
    out += '|';
    append_int(out, g_death_selection);
    out += '|';
    out += g_selected_skill;
    out += '|';
    // The flag is exactly one character, so the map id can follow without a separator: the
    // side-feed window on map 50 writes "150".
    out += is_side_feed_window() ? '1' : '0';
    append_int(out, g_map_id);
    if (g_settings.au_map)
        out += 'm';
    if (g_settings.ce)
        out += 'e';
}

void apply_design_settings(LiveViewModel& model)
{
    const DesignRecord& file = g_design_file;
    // A loaded design file replaces the settings as a whole, without mixing single values. Its
    // times are taken over unscaled, while the settings' seconds are multiplied: a wup of 2
    // becomes 2000. The focus value comes only from a file; otherwise the model keeps the one it
    // has.
    if (file.loaded) {
        model.level_thresholds = file.thresholds;
        model.effects_on = file.effects;
        model.focus_percent = file.focus;
        model.level_up_ms = file.up_ms;
        model.level_down_ms = file.down_ms;
        model.fade_ms = file.fade_ms;
    } else {
        model.level_thresholds = {g_settings.wt0, g_settings.wt1, g_settings.wt2};
        model.effects_on = g_settings.wfx ? 1 : 0;
        model.level_up_ms = static_cast<double>(g_settings.wup) * 1000.0;
        model.level_down_ms = static_cast<double>(g_settings.wdn) * 1000.0;
        model.fade_ms = static_cast<double>(g_settings.wfd) * 1000.0;
    }
    for (size_t i = 0; i < 3; ++i) {
        model.picture_paths[i] = g_stage_picture_paths[i];
        model.picture_versions[i] = static_cast<int64_t>(g_stage_picture_stamps[i]);
    }
    // The file's English labels are used only when the interface is not German and the file really
    // has labels; otherwise the model's labels stay as they are.
    if (file.loaded && file.lang == "en" && !file.labels.empty() && is_non_german_ui())
        model.design_labels.map = file.shared_labels;
}

// [SECTION] The step ---------------------------------------------------------------------------------

static void parse_companion_text(std::string_view text)
{
    // The parse has to come first, because the two steps after it work on the model it fills.
    parse_live_view_text(text, g_live_view);
    filter_stage_picture_paths(g_live_view);
    pin_companion_picture_versions(g_live_view);
}

// The design chosen while the model was the own text goes to the companion once its text shows.
static void push_pending_theme()
{
    // The choice stays pending until window 0 is the active one and has a filled model, so no
    // other window can send or drop it.
    if (!g_settings.theme_pend || g_active_window != 0 || !g_live_view.filled)
        return;
    const int32_t pv = g_live_view.protocol_version;
    const char* key = find_design_key(g_settings.theme);
    // Any known design needs version 24, "fairy" needs 27. At version 25 every other key is sent
    // and "fairy" is not.
    if (key && pv > 23 && (pv > 26 || std::strcmp(key, "fairy") != 0)) {
        queue_companion_post("/api/design", build_design_post_body(key));
        // Set here so the model names the chosen design before the companion's next answer
        // arrives.
        g_live_view.design_name = key;
    }
    // Cleared even when nothing was queued, so an unknown key or an older companion does not cause
    // a new attempt each frame.
    g_settings.theme_pend = 0;
    mark_settings_dirty();
}

static void use_companion_text(const CompanionAnswer& answer, bool new_answer)
{
    if (new_answer) {
        parse_companion_text(g_answer_copy);
    } else if (g_live_view.is_local) {
        // The window comes back from its own text to an answer already counted as seen, which a
        // normal read would not copy. The forced read fetches it again.
        CompanionAnswer again;
        g_companion_answer_reader(g_active_window, answer.seq, true, again, g_answer_copy);
        parse_companion_text(g_answer_copy);
    }
    g_companion_lacks_details = g_live_view.protocol_version < 24 ? 1 : 0;
    g_companion_lacks_fairy = g_live_view.protocol_version < 27 ? 1 : 0;
    // The number of the first read is kept, not that of the forced one. If a newer answer came in
    // between, the next frame still treats it as new.
    g_live_seq_handled = static_cast<int32_t>(answer.seq);
    push_pending_theme();
}

static void use_own_text()
{
    const uint64_t now = platform::tick_ms64();
    compose_view_key(g_key_scratch);
    // The own text is kept only while the model is local, the key is equal and less than 100 ms
    // have passed. Built at 1000, it is held at 1060 and rebuilt at 1100; a changed key or a
    // return from the companion rebuilds at once.
    const bool held = g_live_view.is_local && now - g_last_local_build_ms < k_local_build_interval_ms &&
                      g_key_scratch == g_view_key;
    if (!held) {
        g_view_key.assign(g_key_scratch);
        ViewRequest request;
        fill_view_request(request);
        build_live_view_text(g_own_text, request, now);
        parse_live_view_text(g_own_text, g_live_view);
        // Applied after the parse, so the design values have the last word in the model.
        apply_design_settings(g_live_view);
        g_last_local_build_ms = now;
    }
    g_companion_lacks_details = 0;
    g_companion_lacks_fairy = 0;
}

// True when the side values of the model came from the own engine's side model this frame.
static bool refresh_side_model()
{
    // Needed only while the side-feed window shows a companion text of version 29 or lower.
    if (!is_side_feed_window() || g_live_view.is_local || g_live_view.protocol_version > 29)
        return false;
    if (!g_settings.cd_on && !g_settings.sb && !g_settings.su_on)
        return false;
    if (!g_side_view_model_ready) {
        init_live_view_model(g_side_view_model);
        g_side_view_model_ready = 1;
    }
    const uint64_t now = platform::tick_ms64();
    // Between builds the last side model is reused. The copy below still runs each frame, because
    // a newly parsed companion text may have replaced the values in g_live_view.
    if (now - g_last_side_build_ms >= k_side_build_interval_ms) {
        g_last_side_build_ms = now;
        ViewRequest request;
        request.tab = "raid";
        request.cu = 1;
        request.su = 1;
        request.ce = g_settings.ce ? 1 : 0;
        build_live_view_text(g_side_text, request, now);
        parse_live_view_text(g_side_text, g_side_view_model);
    }
    copy_side_values(g_side_view_model, g_live_view);
    return true;
}

void refresh_live_data()
{
    CompanionAnswer answer;
    // The handled number is stored signed but compared unsigned; the casts keep the same 32 bits.
    g_companion_answer_reader(g_active_window, static_cast<uint32_t>(g_live_seq_handled), false, answer, g_answer_copy);
    const bool new_answer = answer.seq != static_cast<uint32_t>(g_live_seq_handled);

    // The version is scanned only for a new answer, since g_answer_copy holds this window's text
    // only then. In other frames the stored version and flag apply.
    if (answer.ok && answer.online && new_answer) {
        const int32_t version = read_protocol_version(g_answer_copy);
        g_companion_too_old = version < 23 ? 1 : 0;
        if (version != g_companion_version) {
            g_companion_version = version;
            g_requery_all = 1;
        }
    }

    LiveSource source = LiveSource::own;
    if (!answer.ok || !answer.online) {
        // Without a working link there is no companion to call too old, so the flag is dropped.
        g_companion_too_old = 0;
    } else {
        LiveSourceInputs in;
        in.ok = true;
        in.online = true;
        in.too_old = g_companion_too_old != 0;
        in.version = g_companion_version;
        in.ce = g_settings.ce != 0;
        in.tab = g_settings.tab;
        in.overall_total = g_fight_selection == -2;
        in.owns_player_window = owns_player_window();
        source = choose_live_source(in);
        // Otherwise an unused answer would be copied and scanned again each frame. A later switch
        // to the companion gets it through the forced read.
        if (source == LiveSource::own)
            g_live_seq_handled = static_cast<int32_t>(answer.seq); // the answer counts as seen
    }

    if (source == LiveSource::companion)
        use_companion_text(answer, new_answer);
    else
        use_own_text();

    // One current fight in the list is enough to raise the flag; it is not cleared here.
    for (const FightEntry& f : g_live_view.fight_list)
        if (f.is_current) {
            g_view_fight_running_next = 1;
            break;
        }
    // This must run before the copy to g_side_window_data, which would otherwise take over the
    // companion's side values.
    const bool side_values_own = refresh_side_model();
    if (is_side_feed_window()) {
        copy_side_window_data(g_live_view, g_side_window_data);
        if (side_values_own)
            g_side_window_data.summary_local = 1;
    }
}
