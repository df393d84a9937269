// Live view text parser.
//
// [SECTION] One record's fields
// [SECTION] Single records
// [SECTION] Row records
// [SECTION] Code dispatch
// [SECTION] Number style of display texts
// [SECTION] Parse
#include "liveview/live_view_parser.h"

#include <array>
#include <exception>
#include <string>
#include <utility>

#include "core/ui_text.h"
#include "liveview/live_view_format.h"
#include "liveview/number_format.h"

// The value outlives the text that set it: a text without an "LG" record, or one marked local,
// leaves it as it was. A companion that declared its language once therefore keeps influencing how
// later texts are shown.
int32_t g_companion_english = -1;

// [SECTION] One record's fields

namespace {

// The fields of one line (code included) with the readers of the field types. A field the line does
// not have reads as 0, false, empty text or the fallback colour.
// At most k_live_view_max_text bytes of a text field, never ending inside a UTF-8 character.
std::string_view bounded(std::string_view text)
{
    // The early return also guarantees for the loop below that text[end] exists, because from here
    // on the text is longer than the limit.
    if (text.size() <= k_live_view_max_text)
        return text;
    size_t end = k_live_view_max_text;
    // text[end] is the first byte to be cut off. While it is a continuation byte (10xxxxxx) the
    // cut would fall inside a character, so it moves back to that character's lead byte, which is
    // dropped too. With a three-byte character at bytes 1022 to 1024, end goes from 1024 to 1022
    // and the result has 1022 bytes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// A view of one split line that owns nothing: `fields` points at the array parse_into reuses for
// every line, and the fields point into the parsed text. Whatever the model keeps must be copied
// out before the next line is read. Index 0 is the record code, so the data starts at 1.
struct Record {
    const std::string_view* fields;
    size_t count;

    // Tells a field that is absent from one that is present but empty; both read as 0 or empty
    // text through the other readers. Records use it where absence has a meaning of its own.
    bool has(size_t i) const { return i < count; }
    std::string_view raw(size_t i) const { return i < count ? fields[i] : std::string_view(); }
    // Neither cut nor folded, unlike text(): for strings that must stay byte for byte what was
    // sent, such as the picture paths.
    std::string raw_text(size_t i) const { return std::string(raw(i)); }
    // The cut comes before the folding, so an overlong field costs no more folding work than one
    // at the limit.
    std::string text(size_t i) const { return fold_typography_to_ascii(bounded(raw(i))); }
    double real(size_t i) const { return field_as_double(std::span<const std::string_view>(fields, count), i); }
    // Going through a double loses nothing here, since it holds every 32-bit integer exactly;
    // out-of-range numbers saturate.
    int32_t int32(size_t i) const { return saturate_to_int32(real(i)); }
    // Does not go through real(): 9007199254740993 (2^53 + 1) would come back from a double as
    // 9007199254740992, which is a different id.
    int64_t int64(size_t i) const { return i < count ? read_live_view_int64(fields[i]) : 0; }
    // Compares the number itself and not its truncation, so "0.5" counts as set; a word such as
    // "true" holds no number and reads as 0.
    uint8_t flag(size_t i) const { return real(i) != 0.0 ? 1 : 0; }
    uint32_t colour(size_t i) const { return parse_hex_colour(text(i)); }
};

// Collects what the "LG" record says while the lines are read. Nothing is decided from it before
// the end of the text, because an "X" record that overrules it may still follow.
struct ParseState {
    bool language_seen = false;
    bool english = false;
};

// Appends a default row and returns it for filling, or null when the list is full, so the first
// rows are the ones kept and each caller must test the result. The pointer is good only until the
// next row is added to the same list, which may move the storage. The row exists before its fields
// are read, so a short line still yields a row.
template <class T>
T* add_row(std::vector<T>& list, size_t cap = k_live_view_max_rows)
{
    if (list.size() >= cap)
        return nullptr;
    return &list.emplace_back();
}

// Values from field `first` up to (not including) field `last`, at most the column cap.
void read_values(const Record& r, size_t first, size_t last, std::vector<double>& out)
{
    // The clamp to the line's own field count comes first, then the test for an empty range; only
    // after both is the unsigned last - first known not to wrap around. For a "BG" line of 5
    // fields, first is 2 and last is 5, which gives three values.
    if (last > r.count)
        last = r.count;
    if (first >= last)
        return;
    if (last - first > k_live_view_max_columns)
        last = first + k_live_view_max_columns;
    out.reserve(last - first);
    for (size_t i = first; i < last; ++i)
        out.push_back(read_live_view_number(r.fields[i]));
}

// [SECTION] Single records

void apply_t(const Record& r, LiveViewModel& m)
{
    m.design_name = r.text(1);
    // Fixed positions: thresholds in 2 to 4, the effects flag in 5, focus percentages in 6 to 8,
    // picture versions in 9 to 11. Inserting a field would shift everything after it, including
    // the count of 15 tested below, which means that index 14 is present.
    for (size_t k = 0; k < 3; ++k)
        m.level_thresholds[k] = r.real(2 + k);
    m.effects_on = r.flag(5);
    for (size_t k = 0; k < 3; ++k)
        m.focus_percent[k] = r.int32(6 + k);
    for (size_t k = 0; k < 3; ++k)
        m.picture_versions[k] = r.int64(9 + k);
    // The three times only come with a complete record; a shorter one keeps what the model had.
    if (r.count >= 15) {
        m.level_up_ms = r.real(12);
        m.level_down_ms = r.real(13);
        m.fade_ms = r.real(14);
    }
}

void apply_ti(const Record& r, LiveViewModel& m)
{
    const int32_t k = r.int32(1);
    // The text counts pictures from 1, the array from 0. The check must precede the subtraction
    // and cast: a missing or unreadable number reads 0, which would otherwise become a huge index.
    if (k >= 1 && k <= 3)
        m.picture_paths[static_cast<size_t>(k - 1)] = r.raw_text(2);
}

void apply_l(const Record& r, LiveViewModel& m)
{
    // Code, key and label must all be there. A line that ends in a TAB after the key has three
    // fields and sets an empty label.
    if (r.count < 3)
        return;
    const std::string_view key = r.raw(1);
    // A known key is replaced before the size limit is looked at, so the last label for a key wins
    // even when the map is already full; the limit only stops new keys.
    if (auto it = m.label_overrides.find(key); it != m.label_overrides.end()) {
        it->second = r.text(2);
        return;
    }
    if (m.label_overrides.size() < k_live_view_max_labels)
        m.label_overrides.emplace(std::string(key), r.text(2));
}

void apply_s(const Record& r, LiveViewModel& m)
{
    m.receiving = r.flag(1);
    m.known_players = r.int32(2);
    m.status_texts[0] = r.text(3);
    m.status_texts[1] = r.text(4);
}

void apply_fg(const Record& r, LiveViewModel& m)
{
    // The present marks of this and the following records are set however short the line is. They
    // say that the record came, which zeros in the numbers alone could not show.
    m.total_present = 1;
    m.total_duration_ms = r.real(1);
    m.total_fights = r.int32(2);
    m.total_boss = r.flag(3);
}

void apply_cu(const Record& r, LiveViewModel& m)
{
    m.current_present = 1;
    m.current_squad_per_second = r.real(1);
    m.current_own_per_second = r.real(2);
    m.current_seconds = r.int32(3);
}

void apply_su(const Record& r, LiveViewModel& m)
{
    m.summary_present = 1;
    m.summary_fights = r.int64(1);
    m.summary_kind = r.int32(2);
    m.summary_merged = r.int32(3);
    m.summary_duration_ms = r.real(4);
    m.summary_boss_damage = r.flag(5);
    m.summary_total = r.real(6);
    m.summary_per_second = r.real(7);
    m.summary_players = r.int32(8);
    m.summary_downs = r.int32(9);
    m.summary_deaths = r.int32(10);
    m.summary_name = r.text(11);
}

void apply_rh(const Record& r, LiveViewModel& m)
{
    m.raid_present = 1;
    m.raid_row_count = r.int32(1);
    m.raid_with_food = r.int32(2);
    m.raid_with_utility = r.int32(3);
}

void apply_f(const Record& r, LiveViewModel& m)
{
    m.fight_present = 1;
    m.fight_name = r.text(1);
    m.fight_is_current = r.flag(2);
    m.fight_duration_ms = r.real(3);
    m.fight_boss_mode = r.flag(4);
    m.fight_has_target = r.flag(5);
    m.fight_total = r.real(6);
    m.fight_per_second = r.real(7);
    m.fight_median_label = r.text(8);
    m.fight_median_ms = r.real(9);
    m.fight_top_value = r.real(10);
    // Phase 0 must stay distinct from no selection, hence the test for presence: a line that ends
    // at field 10 gives -1, an empty field 11 gives 0.
    m.selected_phase = r.has(11) ? r.int32(11) : -1;
}

void apply_d(const Record& r, LiveViewModel& m)
{
    m.detail_present = 1;
    m.detail_id = r.text(1);
    m.detail_name = r.text(2);
    m.detail_spec = r.text(3);
    m.detail_account = r.text(4);
    m.detail_subgroup = r.int32(5);
    m.detail_colour = r.colour(6);
    m.detail_per_second = r.real(7);
    m.detail_total = r.real(8);
}

void apply_cd(const Record& r, LiveViewModel& m)
{
    m.compare_present = 1;
    m.compare_id = r.text(1);
    m.compare_name = r.text(2);
    m.compare_spec = r.text(3);
    // The positions are those of the "D" record, whose account and subgroup in fields 4 and 5 are
    // passed over here. That is why the colour is read from 6 and not from 4.
    m.compare_colour = r.colour(6);
    m.compare_per_second = r.real(7);
    m.compare_total = r.real(8);
}

void apply_td(const Record& r, LiveViewModel& m)
{
    m.taken_present = 1;
    m.taken_id = r.text(1);
    m.taken_name = r.text(2);
    m.taken_spec = r.text(3);
    m.taken_account = r.text(4);
    m.taken_subgroup = r.int32(5);
    m.taken_colour = r.colour(6);
    m.taken_per_second = r.real(7);
    m.taken_total = r.real(8);
    m.taken_strike = r.real(9);
    m.taken_condition = r.real(10);
    m.taken_hits = r.real(11);
    m.taken_max_hit = r.real(12);
}

void apply_xr(const Record& r, LiveViewModel& m)
{
    m.death_present = 1;
    m.death_index = r.int32(1);
    m.death_fight_number = r.int32(2);
    m.death_ms = r.real(3);
    m.death_dead = r.int32(4);
    m.death_id = r.text(5);
    m.death_name = r.text(6);
    m.death_spec = r.text(7);
    m.death_colour = r.colour(8);
    m.death_skill = r.text(9);
    m.death_source = r.text(10);
    m.death_recap_damage = r.real(11);
}

void apply_dh(const Record& r, LiveViewModel& m)
{
    m.debuff_present = 1;
    m.debuff_fight_name = r.text(1);
    m.debuff_aggregate = r.flag(2);
    m.debuff_duration_ms = r.real(3);
}

void apply_dc(const Record& r, LiveViewModel& m)
{
    // Pieces between commas; an empty piece reads 0, and nothing follows a comma at the very end.
    const std::string_view list = r.raw(1);
    // "5,,7," gives 5, 0 and 7: after the last comma p equals the list's size and the loop ends.
    // Without a further comma the piece runs to the end and p lands one past it. Values are
    // appended, so a second "DC" record continues the series, and the limit applies to the whole
    // series rather than to one record.
    size_t p = 0;
    while (p < list.size() && m.detail_series.size() < k_live_view_max_series) {
        size_t comma = list.find(',', p);
        if (comma == std::string_view::npos)
            comma = list.size();
        m.detail_series.push_back(read_live_view_number(list.substr(p, comma - p)));
        p = comma + 1;
    }
}

// [SECTION] Row records

void add_fl(const Record& r, LiveViewModel& m)
{
    FightEntry* row = add_row(m.fight_list);
    if (!row)
        return;
    row->index = r.int32(1);
    row->is_current = r.flag(2);
    row->name = r.text(3);
    row->duration_ms = r.real(4);
    row->kind = r.int32(5);
    // Without this field the row keeps the default its type gives it, which reading the absent
    // field as 0 would overwrite.
    if (r.has(6))
        row->merged = r.int32(6);
}

void add_sp(const Record& r, LiveViewModel& m)
{
    SummaryPlayerRow* row = add_row(m.summary_squad);
    if (!row)
        return;
    row->rank = r.int32(1);
    row->id = r.text(2);
    row->name = r.text(3);
    row->spec = r.text(4);
    row->colour = r.colour(5);
    row->damage = r.real(6);
    row->per_second = r.real(7);
    row->percent = r.int32(8);
    row->is_self = r.flag(9);
}

void add_rc(const Record& r, LiveViewModel& m)
{
    RaidCheckRow* row = add_row(m.raid_check_rows);
    if (!row)
        return;
    row->id = r.text(1);
    row->name = r.text(2);
    row->spec = r.text(3);
    row->colour = r.colour(4);
    row->subgroup = r.int32(5);
    row->is_self = r.flag(6);
    row->food_id = r.int64(7);
    row->food_name = r.text(8);
    row->food_ms_left = r.real(9);
    row->utility_id = r.int64(10);
    row->utility_name = r.text(11);
    row->utility_ms_left = r.real(12);
    row->account = r.text(13);
}

void add_ph(const Record& r, LiveViewModel& m)
{
    PhaseEntry* row = add_row(m.phase_list);
    if (!row)
        return;
    row->index = r.int32(1);
    row->start_ms = r.real(2);
    row->end_ms = r.real(3);
}

void add_r(const Record& r, LiveViewModel& m)
{
    PlayerRow* row = add_row(m.player_rows);
    if (!row)
        return;
    row->id = r.text(1);
    row->name = r.text(2);
    row->spec = r.text(3);
    row->colour = r.colour(4);
    row->subgroup = r.int32(5);
    row->is_self = r.flag(6);
    row->sort_value = r.real(7);
    row->per_second = r.real(8);
    row->total = r.real(9);
    row->percent = r.int32(10);
    row->compare_percent = r.int32(11); // absent: 0, not the writer's -1
    row->account = r.text(12);
}

void add_bl(const Record& r, LiveViewModel& m)
{
    // The number of columns held when a "BR" line is read decides how that line is divided, so the
    // "BL" lines have to come before the rows that use them.
    BoonColumn* row = add_row(m.boon_columns, k_live_view_max_columns);
    if (!row)
        return;
    row->buff_id = r.int32(1);
    row->short_name = r.text(2);
    row->is_might = r.flag(3);
    row->name = r.text(4);
}

void add_bg(const Record& r, LiveViewModel& m)
{
    BoonGroupRow* row = add_row(m.boon_groups);
    if (!row)
        return;
    row->subgroup = r.int32(1);
    read_values(r, 2, r.count, row->values);
}

void add_br(const Record& r, LiveViewModel& m)
{
    BoonRow* row = add_row(m.boon_rows);
    if (!row)
        return;
    // The column count locates the field after the values. With two columns, fields 6 and 7 are
    // values and field 8 is the specialisation; with three, field 8 is a value and the
    // specialisation moves to 9.
    const size_t n = m.boon_columns.size();
    row->id = r.text(1);
    row->name = r.text(2);
    row->colour = r.colour(3);
    row->subgroup = r.int32(4);
    row->is_self = r.flag(5);
    if (n == 0) {
        // Without columns every further field is a value and there is no specialisation.
        read_values(r, 6, r.count, row->values);
        return;
    }
    read_values(r, 6, 6 + n, row->values); // only the values the line has; none are filled in
    if (r.has(6 + n))
        row->spec = r.text(6 + n);
}

void add_dk(const Record& r, LiveViewModel& m)
{
    KeyFigure* row = add_row(m.detail_key_figures);
    if (!row)
        return;
    row->label = r.text(1);
    // Stays a display text and is not parsed as a number. It may be restyled at the end of the
    // parse, once the language of the text is known.
    row->value = r.text(2);
}

// One layout serves two lists: the dispatch passes detail_skills for "DS" and compare_skills for
// "CS", so a change to a field position here affects both.
void add_skill_row(const Record& r, std::vector<PlayerSkillRow>& list)
{
    PlayerSkillRow* row = add_row(list, k_live_view_max_skill_rows);
    if (!row)
        return;
    row->is_minion = r.flag(1);
    row->skill = r.text(2);
    row->damage = r.real(3);
    row->percent = r.real(4);
    row->per_second = r.real(5);
    row->hits = r.int32(6);
    row->crit_percent = r.int32(7); // absent: 0
    // -1 marks a line without this field, so that it is not mistaken for a measured share of 0
    // percent.
    row->flank_percent = r.has(8) ? r.int32(8) : -1;
    row->max_hit = r.real(9);
    row->is_condition = r.flag(10);
}

void add_dt(const Record& r, LiveViewModel& m)
{
    TargetDamageRow* row = add_row(m.detail_targets, k_live_view_max_targets);
    if (!row)
        return;
    row->name = r.text(1);
    row->is_boss = r.flag(2);
    row->damage = r.real(3);
    row->percent = r.real(4);
    row->per_second = r.real(5);
}

void add_dp(const Record& r, LiveViewModel& m)
{
    PhaseDamageRow* row = add_row(m.detail_phases);
    if (!row)
        return;
    row->phase_index = r.int32(1);
    row->damage = r.real(2);
    row->per_second = r.real(3);
    row->squad_percent = r.real(4);
}

void add_ts(const Record& r, LiveViewModel& m)
{
    PlayerTakenSkillRow* row = add_row(m.taken_skills, k_live_view_max_skill_rows);
    if (!row)
        return;
    // Field 1 is the condition flag here, whereas add_skill_row reads a minion flag from that
    // position; the two layouts look alike but are not interchangeable.
    row->is_condition = r.flag(1);
    row->skill = r.text(2);
    row->damage = r.real(3);
    row->percent = r.real(4);
    row->per_second = r.real(5);
    row->hits = r.int32(6);
    row->max_hit = r.real(7);
}

void add_xl(const Record& r, LiveViewModel& m)
{
    DeathEvent* row = add_row(m.death_list, k_live_view_max_events);
    if (!row)
        return;
    row->index = r.int32(1);
    row->fight_number = r.int32(2);
    row->ms = r.real(3);
    // Kept as a whole number and not reduced to 0 or 1 like the flags; apply_xr reads its
    // counterpart the same way.
    row->is_dead = r.int32(4);
    row->id = r.text(5);
    row->name = r.text(6);
    row->spec = r.text(7);
    row->colour = r.colour(8);
    row->subgroup = r.int32(9);
    row->is_self = r.flag(10);
    row->skill = r.text(11);
    row->source = r.text(12);
    row->is_condition = r.flag(13);
}

void add_xh(const Record& r, LiveViewModel& m)
{
    RecapHit* row = add_row(m.recap_hits, k_live_view_max_recap_hits);
    if (!row)
        return;
    row->ms_before = r.real(1);
    row->is_condition = r.flag(2);
    row->skill = r.text(3);
    row->damage = r.real(4);
    row->source = r.text(5);
}

void add_xp(const Record& r, LiveViewModel& m)
{
    RecapPoint* row = add_row(m.recap_points);
    if (!row)
        return;
    row->ms = r.real(1);
    row->value = r.real(2);
}

void add_ks(const Record& r, LiveViewModel& m)
{
    TakenBySkillRow* row = add_row(m.taken_by_skill, k_live_view_max_enemy_skills);
    if (!row)
        return;
    row->skill_id = r.int64(1);
    row->is_condition = r.flag(2);
    row->name = r.text(3);
    row->damage = r.real(4);
    row->percent = r.real(5);
    row->hits = r.int32(6);
    row->players_hit = r.int32(7);
    row->downs_caused = r.int32(8);
    row->deaths_caused = r.int32(9);
    row->max_hit = r.real(10);
}

void add_kp(const Record& r, LiveViewModel& m)
{
    SkillVictimRow* row = add_row(m.skill_victims);
    if (!row)
        return;
    row->id = r.text(1);
    row->name = r.text(2);
    row->spec = r.text(3);
    row->colour = r.colour(4);
    row->subgroup = r.int32(5);
    row->is_self = r.flag(6);
    row->damage = r.real(7);
    row->hits = r.int32(8);
    row->downs = r.int32(9);
    row->deaths = r.int32(10);
    row->max_hit = r.real(11);
}

void add_cl(const Record& r, LiveViewModel& m)
{
    CleanseRow* row = add_row(m.cleanse_rows);
    if (!row)
        return;
    row->id = r.text(1);
    row->name = r.text(2);
    row->spec = r.text(3);
    row->colour = r.colour(4);
    row->subgroup = r.int32(5);
    row->is_self = r.flag(6);
    // Three counts, then the three times in the same order: others, own, strip.
    row->others_count = r.int32(7);
    row->own_count = r.int32(8);
    row->strip_count = r.int32(9);
    row->others_ms = r.real(10);
    row->own_ms = r.real(11);
    row->strip_ms = r.real(12);
    row->account = r.text(13);
}

void add_cb(const Record& r, LiveViewModel& m)
{
    CleanseBuffRow* row = add_row(m.cleanse_buffs, k_live_view_max_skill_rows);
    if (!row)
        return;
    row->buff_id = r.int32(1);
    row->kind = r.int32(2);
    row->name = r.text(3);
    row->count = r.int32(4);
    row->ms = r.real(5);
}

void add_db(const Record& r, LiveViewModel& m)
{
    DebuffColumn* row = add_row(m.debuff_columns, k_live_view_max_columns);
    if (!row)
        return;
    row->condition_id = r.int32(1);
    row->short_name = r.text(2);
    row->name = r.text(3);
    row->is_stacking = r.flag(4);
    row->value = r.real(5);
}

void add_du(const Record& r, LiveViewModel& m)
{
    DebuffRow* row = add_row(m.debuff_rows);
    if (!row)
        return;
    // Only the "DB" lines read so far count. The column limit holds n to 256, so the account is at
    // index 264 at the latest, inside the 272 fields kept per line. Together with the row limit
    // this bounds the list at 4096 * 256, about a million values, however short the lines are.
    const size_t n = m.debuff_columns.size();
    row->id = r.text(1);
    row->name = r.text(2);
    row->spec = r.text(3);
    row->colour = r.colour(4);
    row->subgroup = r.int32(5);
    row->is_self = r.flag(6);
    row->total = r.real(7);
    // Always one value per column, so the views can index by column; missing ones read 0.
    row->values.resize(n);
    for (size_t i = 0; i < n; ++i)
        row->values[i] = r.real(8 + i);
    if (r.has(8 + n))
        row->account = r.text(8 + n);
}

void add_dr(const Record& r, LiveViewModel& m)
{
    DefenceRow* row = add_row(m.defence_rows);
    if (!row)
        return;
    row->id = r.text(1);
    row->name = r.text(2);
    // No specialisation precedes the colour in this record, so the fields from here on sit one
    // lower than in most player rows; the specialisation comes last, in field 12.
    row->colour = r.colour(3);
    row->subgroup = r.int32(4);
    row->is_self = r.flag(5);
    row->downs = r.int32(6);
    row->deaths = r.int32(7);
    row->dodges = r.int32(8);
    row->blocked = r.int32(9);
    row->evaded = r.int32(10);
    row->invulnerable = r.int32(11);
    row->spec = r.text(12);
}

// [SECTION] Code dispatch

// Codes are one or two bytes; packed into a number they select their record with one switch.
constexpr uint32_t code_key(char a, char b = 0)
{
    // The first byte goes into the low eight bits, the second above it: "D" is 0x0044 and "DP" is
    // 0x5044, so a one-letter code never equals a two-letter one. The casts through unsigned char
    // keep bytes from 0x80 up from being sign-extended over the other bits.
    return static_cast<uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8);
}

// 0 for a field that cannot be a code (empty, longer than two bytes, or with a NUL as its second byte).
uint32_t key_of(std::string_view code)
{
    if (code.size() == 1)
        return code_key(code[0]);
    // A NUL as second byte would pack to the same number as the one-letter code, and the line
    // would be taken for that record.
    if (code.size() == 2 && code[1] != '\0')
        return code_key(code[0], code[1]);
    return 0;
}

// Applies one line to the model in the order of the text. Records of single values overwrite what
// an earlier one of the same code set, while rows are appended. Field 0 must exist, which
// parse_into ensures by skipping empty lines.
void apply_record(const Record& r, LiveViewModel& m, ParseState& st)
{
    switch (key_of(r.fields[0])) {
    case code_key('T'): apply_t(r, m); break;
    // Each "X" record sets the mark anew, so the last one decides; any word other than "local"
    // clears it.
    case code_key('X'): m.is_local = r.text(1) == "local" ? 1 : 0; break;
    case code_key('S'): apply_s(r, m); break;
    case code_key('L'): apply_l(r, m); break;
    case code_key('L', 'G'):
        // Only noted here, because g_companion_english must not change for a text that turns out
        // to be local further down. The comparison is exact: any word other than "en" counts as
        // not English.
        st.language_seen = true;
        st.english = r.text(1) == "en";
        break;
    case code_key('T', 'I'): apply_ti(r, m); break;
    case code_key('F', 'L'): add_fl(r, m); break;
    case code_key('F', 'G'): apply_fg(r, m); break;
    case code_key('D', 'T'): add_dt(r, m); break;
    case code_key('D', 'P'): add_dp(r, m); break;
    case code_key('C', 'D'): apply_cd(r, m); break;
    case code_key('C', 'S'): add_skill_row(r, m.compare_skills); break;
    case code_key('F'): apply_f(r, m); break;
    case code_key('P', 'V'): m.protocol_version = r.int32(1); break;
    case code_key('X', 'L'): add_xl(r, m); break;
    case code_key('X', 'R'): apply_xr(r, m); break;
    case code_key('X', 'H'): add_xh(r, m); break;
    case code_key('X', 'P'): add_xp(r, m); break;
    case code_key('K', 'S'): add_ks(r, m); break;
    case code_key('K', 'P'): add_kp(r, m); break;
    case code_key('C', 'L'): add_cl(r, m); break;
    case code_key('C', 'B'): add_cb(r, m); break;
    case code_key('D', 'H'): apply_dh(r, m); break;
    case code_key('C', 'U'): apply_cu(r, m); break;
    case code_key('S', 'U'): apply_su(r, m); break;
    case code_key('S', 'P'): add_sp(r, m); break;
    case code_key('R', 'H'): apply_rh(r, m); break;
    case code_key('R', 'C'): add_rc(r, m); break;
    case code_key('D', 'B'): add_db(r, m); break;
    case code_key('D', 'U'): add_du(r, m); break;
    case code_key('T', 'D'): apply_td(r, m); break;
    case code_key('T', 'S'): add_ts(r, m); break;
    case code_key('P', 'H'): add_ph(r, m); break;
    case code_key('D', 'R'): add_dr(r, m); break;
    case code_key('R'): add_r(r, m); break;
    case code_key('B', 'D'): m.boon_duration_ms = r.real(1); break;
    case code_key('B', 'L'): add_bl(r, m); break;
    case code_key('B', 'G'): add_bg(r, m); break;
    case code_key('B', 'R'): add_br(r, m); break;
    case code_key('D'): apply_d(r, m); break;
    case code_key('D', 'K'): add_dk(r, m); break;
    case code_key('D', 'C'): apply_dc(r, m); break;
    case code_key('D', 'S'): add_skill_row(r, m.detail_skills); break;
    default: break; // "V" and every code we do not know
    }
}

// [SECTION] Number style of display texts

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// ASCII letters only, whatever the locale; bytes of multi-byte characters are no letters here.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// [SECTION] Parse

void parse_into(std::string_view text, LiveViewModel& m, ParseState& st)
{
    // One array on the stack serves all lines, so splitting allocates nothing per line. Only the
    // first `count` entries belong to the current line; those behind them may still hold fields of
    // an earlier one, which is why Record checks every index against its count.
    std::array<std::string_view, k_live_view_max_fields> fields;
    size_t pos = 0;
    std::string_view line;
    while (next_live_view_line(text, pos, line)) {
        if (line.empty())
            continue;
        const size_t count = split_live_view_fields(line, fields.data(), fields.size());
        apply_record(Record{fields.data(), count}, m, st);
    }
}

} // namespace

// Builds the result in a second string in one pass over the text. It must run only once per text:
// the two separators are exchanged, so a second pass would turn "1,234.5" back into "1.234,5".
void restyle_german_numbers(std::string& text)
{
    // The German unit words after a number and the English ones the number formats use.
    static constexpr std::pair<std::string_view, std::string_view> k_units[] = {
        {"Mio", "M"}, {"Mrd", "B"}, {"Bio", "T"}};
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (!is_digit(text[i])) {
            out.push_back(text[i++]);
            continue;
        }
        if (i > 0 && is_letter(text[i - 1])) { // digits inside a word ("P2") are no number
            while (i < text.size() && is_digit(text[i]))
                out.push_back(text[i++]);
            continue;
        }
        // One number: digits with "." between thousands and "," before the decimals. A separator
        // counts only between two digits, so the punctuation of a sentence stays.
        for (; i < text.size(); ++i) {
            const char c = text[i];
            const bool separator = (c == '.' || c == ',') && i + 1 < text.size() && is_digit(text[i + 1]);
            if (!is_digit(c) && !separator)
                break;
            // Both separators are exchanged in the same step; replacing one kind first and then
            // the other would merge them. "1.234,5" becomes "1,234.5", while the full stop in
            // "Phase 3." has no digit after it and ends the number.
            out.push_back(c == '.' ? ',' : c == ',' ? '.' : c);
        }
        // The unit may follow directly or after one blank, so "3,5 Mio" becomes "3.5 M" and
        // "3,5Mio" becomes "3.5M". Nothing is consumed yet: if no unit matches, i still stands on
        // the blank and the outer loop copies it.
        const size_t word = i < text.size() && text[i] == ' ' ? i + 1 : i;
        for (const auto& [german, english] : k_units) {
            const std::string_view rest = std::string_view(text).substr(word);
            // The unit has to be a whole word: a letter right after it means a longer word that
            // merely starts the same, and that stays unchanged.
            if (rest.substr(0, german.size()) == german &&
                (rest.size() == german.size() || !is_letter(rest[german.size()]))) {
                // Copies the blank between number and unit, or nothing when there was none, before
                // the English unit is written.
                out.append(text, i, word - i);
                out.append(english);
                i = word + german.size();
                break;
            }
        }
    }
    text.swap(out);
}

void parse_live_view_text(std::string_view text, LiveViewModel& target)
{
    try {
        LiveViewModel m;
        m.filled = 1;
        ParseState st;
        parse_into(text, m, st);
        // A text with an "X" record anywhere is the add-on's own, whatever its "LG" says.
        if (st.language_seen && !m.is_local)
            g_companion_english = st.english ? 1 : 0;
        // Asked only now, so that this very text's language already counts.
        m.ui_non_german = is_non_german_ui() ? 1 : 0;
        // A companion text without an "LG" record does not count as English. Label overrides
        // survive only when an English companion text meets a non-German interface; in the other
        // cases they are dropped. The key figures are restyled when the interface is not German
        // and the text is not an English companion's.
        const bool english_text = st.language_seen && st.english && !m.is_local;
        if (!(m.ui_non_german && english_text))
            m.label_overrides.clear();
        // The key figures come as finished display texts in the producer's language; the own writer
        // and a German companion write German numbers, which the English interface shows in its style.
        if (m.ui_non_german && !english_text)
            for (KeyFigure& k : m.detail_key_figures)
                restyle_german_numbers(k.value);
        // The first step that touches the target. All the work that can run out of memory while
        // building the model lies before it, so an exception there leaves the previous contents in
        // place.
        move_assign_live_view_model(target, m);
        destroy_live_view_model(m);
    } catch (const std::exception&) {
        // Out of memory: the half-built model is gone with the stack and the target is untouched.
    }
}
