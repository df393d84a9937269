// [SECTION] Writing values
// [SECTION] Rows
// [SECTION] The model
#include "tools/livetext/model_dump.h"

#include <charconv>
#include <cstdio>

// [SECTION] Writing values --------------------------------------------------------------------------

namespace {

// Scalars go one to a line as name=value; a row is one line of its list's name and index followed by
// TAB-separated name=value fields. Texts are escaped (\\, \t, \n, \r, and other control bytes
// as \xHH) so that every member or row stays on its line.
struct Dump {
    // The dump so far. The writers append to it, so the order of calls is the order of the lines.
    std::string out;
    // Set by rows around one row. It swaps the separators: a TAB before each field in place of a
    // newline after it.
    bool in_row = false;

    // Opens a field as name=. Inside a row the TAB comes first, which also parts the first field
    // from the list's name and index.
    void begin(std::string_view name)
    {
        if (in_row)
            out.push_back('\t');
        out.append(name);
        out.push_back('=');
    }
    // Closes what begin opened. A field in a row gets no newline here, as rows writes one after
    // the last field.
    void end()
    {
        if (!in_row)
            out.push_back('\n');
    }
    void escaped(std::string_view s)
    {
        for (char c : s) {
            // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a
            // control byte below 0x20. Unsigned, it goes through unchanged.
            const auto u = static_cast<unsigned char>(c);
            // The backslash has to be escaped as well, or a text holding a backslash and an n
            // would look the same as one holding a real newline.
            if (c == '\\') out += "\\\\";
            else if (c == '\t') out += "\\t";
            else if (c == '\n') out += "\\n";
            else if (c == '\r') out += "\\r";
            else if (u < 0x20 || u == 0x7F) {
                // Room for four characters and the final zero: the byte 0x1B becomes \x1B.
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", u);
                out += buf;
            } else out.push_back(c);
        }
    }
    // Takes a signed 64-bit value so that one writer serves flags and counts alike; a bool comes
    // out as 0 or 1. A floating-point member passed here would lose its fraction through the
    // implicit conversion.
    void integer(std::string_view name, int64_t v)
    {
        begin(name);
        out += std::to_string(v);
        end();
    }
    // to_chars takes no notice of the locale, so the decimal sign is a point on any machine. It
    // picks the shorter of plain and exponent notation: 1500 stays 1500, but 100000 becomes 1e+05.
    void real(std::string_view name, double v)
    {
        begin(name);
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, v); // shortest form that reads back exactly
        out.append(buf, r.ptr);
        end();
    }
    // Writes the whole list as one field: 1 and 2.5 give name=1,2.5. An empty list gives name=
    // with nothing after it.
    void reals(std::string_view name, const std::vector<double>& v)
    {
        begin(name);
        for (size_t i = 0; i < v.size(); ++i) {
            if (i)
                out.push_back(',');
            char buf[64];
            const auto r = std::to_chars(buf, buf + sizeof buf, v[i]);
            out.append(buf, r.ptr);
        }
        end();
    }
    // Padded to eight digits so that leading zeros show: 255 becomes 0x000000FF.
    void colour(std::string_view name, uint32_t v)
    {
        begin(name);
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
        out += buf;
        end();
    }
    // An empty text still writes its name and the equals sign, so the field does not vanish from
    // the dump.
    void text(std::string_view name, std::string_view v)
    {
        begin(name);
        escaped(v);
        end();
    }
    // Writes a keyed text as name[key]=value. It adds its own newline without asking in_row, so it
    // belongs outside rows only.
    void pair(std::string_view name, std::string_view key, std::string_view v)
    {
        out.append(name);
        out.push_back('[');
        escaped(key);
        out += "]=";
        escaped(v);
        out.push_back('\n');
    }
    // Works for a row type that has a dump_row overload; without one the call does not compile.
    template <class Row>
    void rows(std::string_view name, const std::vector<Row>& list);
};

// [SECTION] Rows ------------------------------------------------------------------------------------

void dump_row(Dump& d, const FightEntry& r)
{
    // The entry's own index. The number in brackets that rows writes is the place in the list, and
    // the two can differ.
    d.integer("index", r.index);
    d.integer("is_current", r.is_current);
    d.text("name", r.name);
    d.real("duration_ms", r.duration_ms);
    d.integer("kind", r.kind);
    d.integer("merged", r.merged);
}

// A member added to a row type stays out of the dump until it gets a line in the matching
// overload, and two models that differ only there would then dump alike.
void dump_row(Dump& d, const PlayerRow& r)
{
    d.text("id", r.id);
    d.text("name", r.name);
    d.text("spec", r.spec);
    d.text("account", r.account);
    d.colour("colour", r.colour);
    d.integer("subgroup", r.subgroup);
    d.integer("is_self", r.is_self);
    // Written beside the two rates and totals it may agree with, so a row sorted by another number
    // still shows up in a diff.
    d.real("sort_value", r.sort_value);
    d.real("per_second", r.per_second);
    d.real("total", r.total);
    d.integer("percent", r.percent);
    d.integer("compare_percent", r.compare_percent);
}

void dump_row(Dump& d, const BoonColumn& r)
{
    d.integer("buff_id", r.buff_id);
    d.text("short_name", r.short_name);
    d.text("name", r.name);
    d.integer("is_might", r.is_might);
}

// A row with subgroup 2 and the values 1.5 and 25 ends in subgroup=2, a TAB, then values=1.5,25.
void dump_row(Dump& d, const BoonGroupRow& r)
{
    d.integer("subgroup", r.subgroup);
    d.reals("values", r.values);
}

// The values go out by position without any column name, so a value that moved to another column
// shows only as a changed order.
void dump_row(Dump& d, const BoonRow& r)
{
    d.text("id", r.id);
    d.text("name", r.name);
    d.text("spec", r.spec);
    d.colour("colour", r.colour);
    d.integer("subgroup", r.subgroup);
    d.integer("is_self", r.is_self);
    d.reals("values", r.values);
}

void dump_row(Dump& d, const KeyFigure& r)
{
    d.text("label", r.label);
    // A text here, not a number, so it is compared by its characters: 1.0 and 1 count as
    // different, while real would write both as 1.
    d.text("value", r.value);
}

void dump_row(Dump& d, const PlayerSkillRow& r)
{
    d.integer("is_minion", r.is_minion);
    d.text("skill", r.skill);
    d.real("damage", r.damage);
    // Goes through real and keeps its fraction, unlike the percent of a PlayerRow. The choice of
    // writer has to follow the type of the member.
    d.real("percent", r.percent);
    d.real("per_second", r.per_second);
    d.integer("hits", r.hits);
    d.integer("crit_percent", r.crit_percent);
    d.integer("flank_percent", r.flank_percent);
    d.real("max_hit", r.max_hit);
    d.integer("is_condition", r.is_condition);
}

// Start and end are written as they stand; no duration is worked out and no order between them is
// checked.
void dump_row(Dump& d, const PhaseEntry& r)
{
    d.integer("index", r.index);
    d.real("start_ms", r.start_ms);
    d.real("end_ms", r.end_ms);
}

void dump_row(Dump& d, const DefenceRow& r)
{
    d.text("id", r.id);
    d.text("name", r.name);
    d.text("spec", r.spec);
    d.colour("colour", r.colour);
    d.integer("subgroup", r.subgroup);
    d.integer("is_self", r.is_self);
    d.integer("downs", r.downs);
    d.integer("deaths", r.deaths);
    d.integer("dodges", r.dodges);
    d.integer("blocked", r.blocked);
    d.integer("evaded", r.evaded);
    d.integer("invulnerable", r.invulnerable);
}

// The fields do not follow the order used for PlayerSkillRow: here max_hit stands before hits.
// Lines of the two kinds are best compared by name, not by position.
void dump_row(Dump& d, const PlayerTakenSkillRow& r)
{
    d.integer("is_condition", r.is_condition);
    d.text("skill", r.skill);
    d.real("damage", r.damage);
    d.real("percent", r.percent);
    d.real("per_second", r.per_second);
    d.real("max_hit", r.max_hit);
    d.integer("hits", r.hits);
}

void dump_row(Dump& d, const TargetDamageRow& r)
{
    d.text("name", r.name);
    d.integer("is_boss", r.is_boss);
    d.real("damage", r.damage);
    d.real("percent", r.percent);
    d.real("per_second", r.per_second);
}

void dump_row(Dump& d, const PhaseDamageRow& r)
{
    d.integer("phase_index", r.phase_index);
    d.real("damage", r.damage);
    d.real("per_second", r.per_second);
    d.real("squad_percent", r.squad_percent);
}

// Carries its own fight number and player fields, so a line can be read without looking up another
// list.
void dump_row(Dump& d, const DeathEvent& r)
{
    d.integer("index", r.index);
    d.integer("fight_number", r.fight_number);
    d.integer("is_dead", r.is_dead);
    d.integer("subgroup", r.subgroup);
    d.real("ms", r.ms);
    d.text("id", r.id);
    d.text("name", r.name);
    d.text("spec", r.spec);
    d.text("skill", r.skill);
    d.text("source", r.source);
    d.colour("colour", r.colour);
    d.integer("is_self", r.is_self);
    d.integer("is_condition", r.is_condition);
}

// Damage goes out with the sign it has in the model; nothing is rounded or clamped on the way.
void dump_row(Dump& d, const RecapHit& r)
{
    d.real("ms_before", r.ms_before);
    d.real("damage", r.damage);
    d.integer("is_condition", r.is_condition);
    d.text("skill", r.skill);
    d.text("source", r.source);
}

void dump_row(Dump& d, const RecapPoint& r)
{
    d.real("ms", r.ms);
    d.real("value", r.value);
}

void dump_row(Dump& d, const TakenBySkillRow& r)
{
    // Written beside the name, so two skills that share a name can still be told apart.
    d.integer("skill_id", r.skill_id);
    d.integer("is_condition", r.is_condition);
    d.text("name", r.name);
    d.real("damage", r.damage);
    d.real("percent", r.percent);
    d.real("max_hit", r.max_hit);
    d.integer("hits", r.hits);
    d.integer("players_hit", r.players_hit);
    d.integer("downs_caused", r.downs_caused);
    d.integer("deaths_caused", r.deaths_caused);
}

// The row does not name the skill its figures belong to, so a line tells only who was hit and how
// hard.
void dump_row(Dump& d, const SkillVictimRow& r)
{
    d.text("id", r.id);
    d.text("name", r.name);
    d.text("spec", r.spec);
    d.colour("colour", r.colour);
    d.integer("subgroup", r.subgroup);
    d.integer("is_self", r.is_self);
    d.real("damage", r.damage);
    d.real("max_hit", r.max_hit);
    d.integer("hits", r.hits);
    d.integer("downs", r.downs);
    d.integer("deaths", r.deaths);
}

// Counts go out as integers and times as reals, both in the order others, own, strip.
void dump_row(Dump& d, const CleanseRow& r)
{
    d.text("id", r.id);
    d.text("name", r.name);
    d.text("spec", r.spec);
    d.text("account", r.account);
    d.colour("colour", r.colour);
    d.integer("subgroup", r.subgroup);
    d.integer("is_self", r.is_self);
    d.integer("others_count", r.others_count);
    d.integer("own_count", r.own_count);
    d.integer("strip_count", r.strip_count);
    d.real("others_ms", r.others_ms);
    d.real("own_ms", r.own_ms);
    d.real("strip_ms", r.strip_ms);
}

// Holds no player, so the line alone does not say whose figures these are.
void dump_row(Dump& d, const CleanseBuffRow& r)
{
    d.integer("buff_id", r.buff_id);
    d.integer("kind", r.kind);
    d.integer("count", r.count);
    d.text("name", r.name);
    d.real("ms", r.ms);
}

void dump_row(Dump& d, const DebuffColumn& r)
{
    d.integer("condition_id", r.condition_id);
    d.text("short_name", r.short_name);
    d.text("name", r.name);
    d.integer("is_stacking", r.is_stacking);
    // This column carries a figure of its own, which a BoonColumn does not.
    d.real("value", r.value);
}

void dump_row(Dump& d, const DebuffRow& r)
{
    d.text("id", r.id);
    d.text("name", r.name);
    d.text("spec", r.spec);
    d.text("account", r.account);
    d.colour("colour", r.colour);
    d.integer("subgroup", r.subgroup);
    d.integer("is_self", r.is_self);
    // Taken from the model and not summed from the values, so a total that disagrees with them
    // stays visible.
    d.real("total", r.total);
    d.reals("values", r.values);
}

void dump_row(Dump& d, const RaidCheckRow& r)
{
    d.text("id", r.id);
    d.text("name", r.name);
    d.text("spec", r.spec);
    d.text("account", r.account);
    d.text("food_name", r.food_name);
    d.text("utility_name", r.utility_name);
    d.colour("colour", r.colour);
    d.integer("subgroup", r.subgroup);
    d.integer("is_self", r.is_self);
    d.integer("food_id", r.food_id);
    d.integer("utility_id", r.utility_id);
    // Written even when food_id is zero or the name is empty; the dump leaves no field out on
    // account of another.
    d.real("food_ms_left", r.food_ms_left);
    d.real("utility_ms_left", r.utility_ms_left);
}

void dump_row(Dump& d, const SummaryPlayerRow& r)
{
    // A member like any other: rows numbers its lines from 0 and takes no notice of the rank.
    d.integer("rank", r.rank);
    d.text("id", r.id);
    d.text("name", r.name);
    d.text("spec", r.spec);
    d.colour("colour", r.colour);
    d.real("damage", r.damage);
    d.real("per_second", r.per_second);
    d.integer("percent", r.percent);
    d.integer("is_self", r.is_self);
}


// Writes a count line, then one line per row. A phase_list of one row gives phase_list.count=1,
// then phase_list[0] and the fields index, start_ms and end_ms, each after a TAB.
template <class Row>
void Dump::rows(std::string_view name, const std::vector<Row>& list)
{
    out.append(name);
    // Written for an empty list too, so that it leaves a line with 0 and not a gap.
    out += ".count=" + std::to_string(list.size()) + "\n";
    for (size_t i = 0; i < list.size(); ++i) {
        out.append(name);
        out += "[" + std::to_string(i) + "]";
        in_row = true;
        dump_row(*this, list[i]);
        // Must be cleared before the next scalar, or that one would start with a TAB and lose its
        // newline. As it is set to false outright, a dump_row must not call rows itself.
        in_row = false;
        out.push_back('\n');
    }
}

} // namespace

// [SECTION] The model -----------------------------------------------------------------------------

std::string dump_live_view_model(const LiveViewModel& m)
{
    // Starts outside a row, and each call of rows leaves it so; the calls below therefore begin on
    // a fresh line.
    Dump d;
    d.integer("filled", m.filled);
    d.integer("ui_non_german", m.ui_non_german);
    d.integer("is_local", m.is_local);
    d.text("design_name", m.design_name);
    // Plain lists of numbers or texts get one line per element with the index in the name, as in
    // level_thresholds[0]=. Unlike rows, they write no count, so an empty one leaves no trace.
    for (size_t i = 0; i < m.level_thresholds.size(); ++i)
        d.real(std::string("level_thresholds[" + std::to_string(i) + "]"), m.level_thresholds[i]);
    d.integer("effects_on", m.effects_on);
    d.real("level_up_ms", m.level_up_ms);
    d.real("level_down_ms", m.level_down_ms);
    d.real("fade_ms", m.fade_ms);
    for (size_t i = 0; i < m.focus_percent.size(); ++i)
        d.integer(std::string("focus_percent[" + std::to_string(i) + "]"), m.focus_percent[i]);
    for (size_t i = 0; i < m.picture_versions.size(); ++i)
        d.integer(std::string("picture_versions[" + std::to_string(i) + "]"), m.picture_versions[i]);
    // Escaping doubles a backslash, so a path a\b reads a\\b in the dump.
    for (size_t i = 0; i < m.picture_paths.size(); ++i)
        d.text(std::string("picture_paths[" + std::to_string(i) + "]"), m.picture_paths[i]);
    // Lines follow the container's own iteration order, so two dumps match only if that order is
    // the same in both models.
    for (const auto& [key, text] : m.label_overrides)
        d.pair("label_overrides", key, text);
    d.integer("receiving", m.receiving);
    d.integer("known_players", m.known_players);
    for (size_t i = 0; i < m.status_texts.size(); ++i)
        d.text(std::string("status_texts[" + std::to_string(i) + "]"), m.status_texts[i]);
    d.rows("fight_list", m.fight_list);
    // The flag does not gate the members after it. They are written in either case, so values left
    // in an absent part show in a diff; the other present flags below work the same way.
    d.integer("fight_present", m.fight_present);
    d.text("fight_name", m.fight_name);
    d.integer("fight_is_current", m.fight_is_current);
    d.integer("fight_boss_mode", m.fight_boss_mode);
    d.integer("fight_has_target", m.fight_has_target);
    d.real("fight_duration_ms", m.fight_duration_ms);
    d.real("fight_total", m.fight_total);
    d.real("fight_per_second", m.fight_per_second);
    d.real("fight_median_ms", m.fight_median_ms);
    d.real("fight_top_value", m.fight_top_value);
    d.text("fight_median_label", m.fight_median_label);
    d.rows("player_rows", m.player_rows);
    d.real("boon_duration_ms", m.boon_duration_ms);
    d.rows("boon_columns", m.boon_columns);
    d.rows("boon_groups", m.boon_groups);
    d.rows("boon_rows", m.boon_rows);
    d.integer("detail_present", m.detail_present);
    d.text("detail_id", m.detail_id);
    d.text("detail_name", m.detail_name);
    d.text("detail_spec", m.detail_spec);
    d.text("detail_account", m.detail_account);
    d.integer("detail_subgroup", m.detail_subgroup);
    d.colour("detail_colour", m.detail_colour);
    d.real("detail_per_second", m.detail_per_second);
    d.real("detail_total", m.detail_total);
    d.rows("detail_key_figures", m.detail_key_figures);
    d.reals("detail_series", m.detail_series);
    d.rows("detail_skills", m.detail_skills);
    d.rows("phase_list", m.phase_list);
    // Signed, so a negative value would appear with its minus sign.
    d.integer("selected_phase", m.selected_phase);
    d.rows("defence_rows", m.defence_rows);
    d.integer("protocol_version", m.protocol_version);
    d.integer("taken_present", m.taken_present);
    d.text("taken_id", m.taken_id);
    d.text("taken_name", m.taken_name);
    d.text("taken_spec", m.taken_spec);
    d.text("taken_account", m.taken_account);
    d.integer("taken_subgroup", m.taken_subgroup);
    d.colour("taken_colour", m.taken_colour);
    d.real("taken_per_second", m.taken_per_second);
    d.real("taken_total", m.taken_total);
    d.real("taken_strike", m.taken_strike);
    d.real("taken_condition", m.taken_condition);
    // A real, while the hits of the rows are integers: 12 still reads 12, but 100000 would read
    // 1e+05.
    d.real("taken_hits", m.taken_hits);
    d.real("taken_max_hit", m.taken_max_hit);
    d.rows("taken_skills", m.taken_skills);
    d.integer("total_present", m.total_present);
    d.integer("total_boss", m.total_boss);
    d.real("total_duration_ms", m.total_duration_ms);
    d.integer("total_fights", m.total_fights);
    d.rows("detail_targets", m.detail_targets);
    d.rows("detail_phases", m.detail_phases);
    d.integer("compare_present", m.compare_present);
    d.text("compare_id", m.compare_id);
    d.text("compare_name", m.compare_name);
    d.text("compare_spec", m.compare_spec);
    d.colour("compare_colour", m.compare_colour);
    d.real("compare_per_second", m.compare_per_second);
    d.real("compare_total", m.compare_total);
    d.rows("compare_skills", m.compare_skills);
    d.rows("death_list", m.death_list);
    d.integer("death_present", m.death_present);
    d.integer("death_index", m.death_index);
    d.integer("death_fight_number", m.death_fight_number);
    d.integer("death_dead", m.death_dead);
    d.real("death_ms", m.death_ms);
    d.text("death_id", m.death_id);
    d.text("death_name", m.death_name);
    d.text("death_spec", m.death_spec);
    d.text("death_skill", m.death_skill);
    d.text("death_source", m.death_source);
    d.colour("death_colour", m.death_colour);
    d.real("death_recap_damage", m.death_recap_damage);
    d.rows("recap_hits", m.recap_hits);
    d.rows("recap_points", m.recap_points);
    d.rows("taken_by_skill", m.taken_by_skill);
    d.rows("skill_victims", m.skill_victims);
    d.rows("cleanse_rows", m.cleanse_rows);
    d.rows("cleanse_buffs", m.cleanse_buffs);
    d.integer("debuff_present", m.debuff_present);
    d.integer("debuff_aggregate", m.debuff_aggregate);
    d.text("debuff_fight_name", m.debuff_fight_name);
    d.real("debuff_duration_ms", m.debuff_duration_ms);
    d.rows("debuff_columns", m.debuff_columns);
    d.rows("debuff_rows", m.debuff_rows);
    d.integer("raid_present", m.raid_present);
    // The model's own number, not taken from the list. It can be held against the
    // raid_check_rows.count line that rows writes below.
    d.integer("raid_row_count", m.raid_row_count);
    d.integer("raid_with_food", m.raid_with_food);
    d.integer("raid_with_utility", m.raid_with_utility);
    d.rows("raid_check_rows", m.raid_check_rows);
    d.integer("current_present", m.current_present);
    d.real("current_squad_per_second", m.current_squad_per_second);
    d.real("current_own_per_second", m.current_own_per_second);
    d.integer("current_seconds", m.current_seconds);
    d.integer("summary_present", m.summary_present);
    d.integer("summary_fights", m.summary_fights);
    d.integer("summary_kind", m.summary_kind);
    d.integer("summary_merged", m.summary_merged);
    d.integer("summary_players", m.summary_players);
    d.integer("summary_downs", m.summary_downs);
    d.integer("summary_deaths", m.summary_deaths);
    // Goes through integer, unlike the damage in the rows, so it never takes exponent form.
    d.integer("summary_boss_damage", m.summary_boss_damage);
    d.real("summary_duration_ms", m.summary_duration_ms);
    d.real("summary_total", m.summary_total);
    d.real("summary_per_second", m.summary_per_second);
    d.text("summary_name", m.summary_name);
    d.rows("summary_squad", m.summary_squad);
    return d.out;
}
