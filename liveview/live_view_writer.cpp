// [SECTION] Build scope
// [SECTION] Engine settings from the request
// [SECTION] Head records
// [SECTION] Fight list and overall total
// [SECTION] Dispatch by view
// [SECTION] Build
#include "liveview/live_view_writer.h"

#include <vector>

#include "feed/fight_lifecycle.h"
#include "feed/live_engine_hooks.h"
#include "liveview/writer_buff_views.h"
#include "liveview/writer_deaths.h"
#include "liveview/writer_fields.h"
#include "liveview/writer_fight_choice.h"
#include "liveview/writer_player_detail.h"
#include "liveview/writer_side_records.h"
#include "liveview/writer_values.h"

// [SECTION] Build scope -----------------------------------------------------------------------------

LiveViewBuildScope::LiveViewBuildScope(LiveEngine& e, const ViewRequest& request) : lock(e.engine_lock), engine(e)
{
    // The initializer list has already taken the lock, so this write and the swap below happen
    // under it. Both settings last for one build; the destructor undoes them.
    engine.durations_from_combat_start = request.ce ? 1 : 0;
    // `swapped` records that this scope did the exchange, so the destructor reverses only its own
    // swap. It does so by calling the same function a second time.
    if (request.nb && !engine.damage_sets_swapped) {
        engine.damage_sets_swapped = 1;
        swap_damage_sets(engine);
        swapped = true;
    }
}

LiveViewBuildScope::~LiveViewBuildScope()
{
    // Taken while the lock is still held. Members are destroyed in reverse order of declaration,
    // so the lock goes first and the fights are freed after it, without making the event threads
    // wait.
    released.swap(engine.released_fights);
    if (swapped) {
        swap_damage_sets(engine);
        engine.damage_sets_swapped = 0;
    }
    engine.durations_from_combat_start = 0;
}

// [SECTION] Engine settings from the request --------------------------------------------------------

namespace {

void apply_view_settings(LiveEngine& engine, const ViewRequest& request)
{
    // A negative value leaves the engine's setting alone. The gap comes in minutes and is widened
    // before the multiplication: 3 becomes 180000 ms. Unlike the scope's flags, both settings here
    // stay in the engine after the build.
    if (request.seg_gap >= 0)
        engine.segment_gap_ms = int64_t(request.seg_gap) * 60000;
    // 1 switches merging on; 0 and anything above 1 switch it off.
    if (request.trash >= 0)
        engine.merge_trash = request.trash == 1 ? 1 : 0;
}

// A new map with `mapnew` closes the running fight into the history and starts the overall total
// afresh; the first map seen (0 before) changes nothing.
void apply_map(LiveEngine& engine, const ViewRequest& request)
{
    if (request.map <= 0)
        return;
    // The old id has to be read before it is overwritten, because the test below compares the two.
    const int32_t before = engine.map_id;
    const int32_t now = int32_t(request.map);
    // Stored even without `mapnew`. If 50 arrives first without the flag and then again with it,
    // `before` equals `now` and the total is kept; going from 50 to 60 with the flag starts it
    // afresh.
    engine.map_id = now;
    if (!request.mapnew || before == 0 || before == now)
        return;
    close_current_fight(engine, false); // its merge into the dropped total would be lost work
    // Both totals go to the released list instead of being freed here, so the scope's destructor
    // can pick them up and free them outside the lock.
    engine.released_fights.push_back(std::move(engine.overall_total));
    engine.released_fights.push_back(std::move(engine.total_view));
    ++engine.overall_version;
    invalidate_total_view(engine);
}

// The event threads close an idle fight only when a record arrives; without records the build does.
void close_stale_fight(LiveEngine& engine, uint64_t now_ms)
{
    close_idle_fight(engine, int64_t(now_ms));
    // Read again after the idle check, since closing may leave no current fight. The trackers are
    // pruned by the fight's own later time, not by the clock: end 5000 and buff_time 7000 give
    // 7000.
    if (const FightRecord* f = engine.current_fight.get())
        prune_condition_trackers(engine, f->end > f->buff_time ? f->end : f->buff_time);
}

// [SECTION] Head records ----------------------------------------------------------------------------

void write_head(SnapshotText& text, const LiveEngine& engine, const ViewRequest& request, uint64_t now_ms)
{
    // Each record is a tag, its fields and `end_record`.
    append_text_field(text, "V");
    append_integer_field(text, 1);
    append_text_field(text, "addon");
    end_record(text);

    append_text_field(text, "X");
    append_text_field(text, "local");
    end_record(text);

    append_text_field(text, "LG");
    append_text_field(text, "de");
    end_record(text);

    // The picture design's values are constant in a local text.
    append_text_field(text, "T");
    append_string_field(text, request.design);
    static const int64_t k_design_values[] = {15000, 25000, 32000, 1, 50, 50, 50, 0, 0, 0, 1000, 3000, 300};
    for (int64_t v : k_design_values)
        append_integer_field(text, v);
    end_record(text);

    const int64_t now = int64_t(now_ms);
    // A record counts as recent for less than 5000 ms: at tick 20000 a last record at 15001 gives
    // 1, one at 15000 gives 0. The caller reads its tick before the lock is taken, so a record can
    // carry a later one; that counts as receiving too.
    const bool receiving =
        engine.record_seen && (engine.last_record_tick >= now || now - engine.last_record_tick < 5000);
    append_text_field(text, "S");
    append_integer_field(text, receiving ? 1 : 0);
    append_integer_field(text, int64_t(engine.agents.size()));
    append_text_field(text, "");
    append_text_field(text, "");
    end_record(text);
}

// [SECTION] Fight list and overall total ------------------------------------------------------------

void write_fight_list(SnapshotText& text, const LiveEngine& engine)
{
    // Holds pointers into the engine's fights, not copies; they stay usable because the build
    // keeps the lock.
    std::vector<const FightRecord*> list;
    collect_fight_list(engine, list);
    for (size_t i = 0; i < list.size(); ++i) {
        const FightRecord& f = *list[i];
        append_text_field(text, "FL");
        append_integer_field(text, int64_t(i));
        // The running fight is recognised by its address, not by its position in the list.
        append_integer_field(text, &f == engine.current_fight.get() ? 1 : 0);
        append_string_field(text, get_fight_name(engine, f, get_fight_target_id(engine, f)));
        append_integer_field(text, floored_duration(fight_duration(engine, f)));
        append_integer_field(text, fight_kind_code(f));
        append_integer_field(text, f.merged_count);
        end_record(text);
    }
}

// True when FG was written: only then can the request's "g" choose the overall total.
bool write_overall_total(SnapshotText& text, const LiveEngine& engine)
{
    const FightRecord* total = engine.overall_total.get();
    int64_t duration = 0;
    int64_t count = 0;
    int64_t boss = 0;
    // The running fight is not yet part of the stored total, so its duration is added here and the
    // count goes up by one: a total of 3 merged fights shows 4, no total shows 1. The dereference
    // below relies on this check being true only with a current fight.
    if (running_fight_counts(engine)) {
        const FightRecord& running = *engine.current_fight;
        duration = (total ? fight_duration(engine, *total) : 0) + floored_duration(fight_duration(engine, running));
        count = (total ? total->merged_count : 0) + 1;
        if (total && total->has_boss_target)
            boss = 1;
        else if (running.boss && get_fight_target_id(engine, running) != 0)
            boss = 1;
    } else if (total) {
        duration = fight_duration(engine, *total);
        count = total->merged_count;
        boss = total->has_boss_target ? 1 : 0;
    } else {
        // Leaves before the first field, so no partial FG record reaches the text.
        return false;
    }
    append_text_field(text, "FG");
    append_integer_field(text, floored_duration(duration));
    append_integer_field(text, count);
    append_integer_field(text, boss);
    end_record(text);
    return true;
}

// [SECTION] Dispatch by view ------------------------------------------------------------------------

// The views whose rows come with their own writers; the deaths and enemy-skill views end after F until
// theirs exist.
bool is_view_with_own_writer(const std::string& tab)
{
    return tab == "deaths" || tab == "tskill" || tab == "cleanse" || tab == "debuff" || tab == "boons";
}

void write_view_rows(SnapshotText& text, const LiveEngine& engine, const ViewRequest& request, const ChosenFight& c)
{
    // Tab names are compared exactly, and one writer at most runs. A tab that matches no branch,
    // such as an empty one or "raid", ends in the damage rows.
    const std::string& tab = request.tab;
    if (tab == "cc" || tab == "taken")
        write_agent_value_rows(text, engine, request, c);
    else if (tab == "def")
        write_defence_rows(text, engine, c);
    else if (tab == "deaths")
        write_death_rows(text, engine, request, c);
    else if (tab == "tskill")
        write_enemy_skill_rows(text, engine, request, c);
    else if (tab == "boons")
        write_boon_view(text, engine, *c.fight, request.bmode);
    else if (tab == "cleanse")
        write_cleanse_view(text, engine, *c.fight, request.player);
    else if (tab == "debuff")
        write_debuff_view(text, engine, *c.fight);
    else if (!is_view_with_own_writer(tab))
        write_damage_rows(text, engine, request, c);
}

void write_details(SnapshotText& text, const LiveEngine& engine, const ViewRequest& request, const ChosenFight& c)
{
    uint64_t player = 0;
    // The "taken" tab alone gives the taken detail, another tab without `pwin` gives the player
    // detail below, and `pwin` gives both. An id that does not parse gives neither.
    if (parse_whole_unsigned(request.player, &player) && (request.tab == "taken" || request.pwin))
        write_taken_detail(text, engine, c, player);
    const FightRecord& f = *c.fight;
    // Finds a player's row through the index from agent id to position in `players`. Text that is
    // no number and an id without a row both give null, which the callers skip.
    auto row_of = [&f](const std::string& key) -> const PlayerDamage* {
        uint64_t agent = 0;
        if (!parse_whole_unsigned(key, &agent))
            return nullptr;
        auto it = f.player_index.find(agent);
        return it == f.player_index.end() ? nullptr : &f.players[it->second];
    };
    if (request.tab != "taken" || request.pwin) {
        if (const PlayerDamage* p = row_of(request.player)) {
            write_player_detail(text, engine, c, *p, false);
            write_player_phase_rows(text, c, *p);
        }
    }
    // The compared player is written whatever the tab; the final `true` sets this detail apart
    // from the selected player's.
    if (const PlayerDamage* p = row_of(request.cmp))
        write_player_detail(text, engine, c, *p, true);
}

// [SECTION] Build -----------------------------------------------------------------------------------

void write_text(SnapshotText& text, LiveEngine& engine, const ViewRequest& request, uint64_t now_ms)
{
    // Must come first: everything below works on the engine under this lock, and the early return
    // further down also relies on the destructor to restore it.
    LiveViewBuildScope scope(engine, request);
    // These three steps change the engine and run before the first record is written, so the head,
    // the fight list and the total all describe the same state.
    apply_view_settings(engine, request);
    apply_map(engine, request);
    close_stale_fight(engine, now_ms);

    write_head(text, engine, request, now_ms);
    write_fight_list(text, engine);
    const bool total_available = write_overall_total(text, engine);
    if (request.cu)
        write_current_dps(text, engine);
    if (request.su)
        write_fight_summary(text, engine);
    if (request.tab == "raid")
        write_raid_check(text, engine);
    else
        write_own_squad_row(text, engine);

    ChosenFight chosen;
    // Without a chosen fight the text ends here; the records written so far stay in it.
    if (!choose_and_write_fight(text, engine, request, now_ms, total_available, chosen))
        return;
    write_view_rows(text, engine, request, chosen);
    write_details(text, engine, request, chosen);
}

} // namespace

void build_live_view_text(std::string& out, const ViewRequest& request, uint64_t now_ms)
{
    out.clear();
    LiveEngine* engine = g_live_engine;
    if (!engine)
        return;
    SnapshotText text;
    // Lends the caller's buffer to the writer, so its capacity is reused; the last swap hands it
    // back, filled or cleared.
    text.out.swap(out);
    try {
        // Runs before `write_text` takes the engine lock. That mutex is not recursive, so it must
        // not still be held by this thread when this call returns.
        prepare_total_view(*engine, request, now_ms);
        write_text(text, *engine, request, now_ms);
    } catch (...) {
        // The scope has already put the engine back; a half-written text would be worse than none.
        text.out.clear();
    }
    out.swap(text.out);
}

std::string build_live_view_text(const ViewRequest& request, uint64_t now_ms)
{
    std::string out;
    build_live_view_text(out, request, now_ms);
    return out;
}
