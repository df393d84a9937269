// [SECTION] Number texts
// [SECTION] Skill tallies
// [SECTION] Key figures
// [SECTION] Series, skills and targets
// [SECTION] Phases
#include "liveview/writer_player_detail.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "feed/fight_tables.h"
#include "feed/player_series.h"

// [SECTION] Number texts ----------------------------------------------------------------------------

namespace {

// "%.*f" without the locale: to_chars rounds the exact binary value as printf does.
std::string fixed_text(double value, int decimals)
{
    // The longest finite double has 309 integer digits, so with the sign and the decimal point 400
    // characters leave room for 89 decimals.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // If the number does not fit, the result is an empty string. fixed1 then returns its initial 0
    // and format_number_de returns an empty text.
    return std::string(buf, r.ec == std::errc() ? r.ptr : buf);
}

} // namespace

// Rounds by writing and re-reading the text, so a figure computed here equals the one a reader
// sees: 66.6667 becomes "66.7" and then 66.7. A tie that is exact in binary goes to the even
// digit, so 0.25 becomes 0.2.
double fixed1(double value)
{
    const std::string s = fixed_text(value, 1);
    double back = 0;
    std::from_chars(s.data(), s.data() + s.size(), back);
    return back;
}

std::string format_number_de(double value, int decimals)
{
    std::string s = fixed_text(value, decimals);
    std::string out;
    // The minus is taken off before grouping because the loop below counts characters. Left in,
    // -123456 would come out as "-.123.456" instead of "-123.456".
    if (!s.empty() && s[0] == '-') {
        out.push_back('-');
        s.erase(0, 1);
    }
    const size_t dot = s.find('.');
    const std::string digits = s.substr(0, dot);
    for (size_t i = 0; i < digits.size(); ++i) {
        out.push_back(digits[i]);
        // Digits still to come after this one. A separator follows when that count is a positive
        // multiple of three: 1234567 gets one after the 1 (6 left) and one after the 4 (3 left),
        // and none after the last digit.
        const size_t after = digits.size() - 1 - i;
        if (after > 0 && after % 3 == 0)
            out.push_back('.');
    }
    // With 0 decimals there is no point in the text, so no comma is written. In that case substr
    // above took the whole string as digits.
    if (dot != std::string::npos && dot + 1 < s.size()) {
        out.push_back(',');
        out.append(s, dot + 1, std::string::npos);
    }
    return out;
}

// [SECTION] Skill tallies ---------------------------------------------------------------------------

namespace {

// Hit counters summed over the player's own direct skills only. They feed the DK rates and the
// largest hit, so minion and condition rows must stay out.
struct PowerHits {
    int64_t hits = 0, crits = 0, glances = 0, flanking = 0, ninety = 0, moving = 0, max_hit = 0;
};

// Decides which target keys count and which duration divides. Skill rows, key figures and the
// series share one basis, so their figures describe the same damage.
struct DetailBasis {
    bool aggregate = false;
    uint32_t target = 0;
    bool boss_mode = false;
    int64_t q = 1000; // per-second divisor of the skills and the header

    bool counts(uint32_t key) const
    {
        if (!boss_mode)
            return true;
        // An aggregate marks boss damage by a bit in the key, whatever the species. A single fight
        // is compared with its one target species instead.
        return aggregate ? (key & k_boss_species_bit) != 0 : key == target;
    }
};

DetailBasis basis_of(const ChosenFight& c)
{
    DetailBasis b;
    b.aggregate = c.fight->kind != k_fight_plain;
    b.target = uint32_t(c.target);
    b.boss_mode = c.boss_mode != 0;
    // The divisor has to match the filter: damage to the target is divided by the target duration,
    // damage to everything by the all-targets duration.
    b.q = c.boss_mode ? c.dtgt : c.dall;
    return b;
}

// Returns one row per skill group, summed over the targets that the basis counts, and adds the
// direct hits to `power`. Percent and per-second values are left open, because they need the total
// over all rows, which write_player_detail forms afterwards.
std::vector<PlayerSkillTally> skill_tallies(const PlayerDamage& p, const DetailBasis& b, PowerHits& power)
{
    std::vector<PlayerSkillTally> rows;
    rows.reserve(p.skill_groups.size());
    for (const SkillGroup& g : p.skill_groups) {
        PlayerSkillTally t;
        t.skill_id = g.skill_id;
        t.minion = g.minion;
        t.condition = g.condition;
        for (const SkillStats& s : g.targets) {
            if (!b.counts(s.target_species))
                continue;
            t.damage += s.damage;
            t.hits += s.hits;
            t.crits += s.crits;
            t.glances += s.glances;
            t.flanking += s.flanking;
            t.ninety += s.ninety;
            t.moving += s.moving;
            t.max_hit = std::max(t.max_hit, s.max_hit);
        }
        // A group without counted damage gives no row. The test stands before the `power` sums, so
        // hits of such a group do not enter the rates either.
        if (t.damage == 0)
            continue;
        if (!g.minion && !g.condition) {
            power.hits += t.hits;
            power.crits += t.crits;
            power.glances += t.glances;
            power.flanking += t.flanking;
            power.ninety += t.ninety;
            power.moving += t.moving;
            power.max_hit = std::max(power.max_hit, t.max_hit);
        }
        rows.push_back(t);
    }
    // The callers' cut to k_detail_skill_rows keeps the front of this order, so sorting has to
    // come first.
    stable_sort_detail_skill_rows(rows);
    return rows;
}

// [SECTION] Key figures -----------------------------------------------------------------------------

void write_key_figure(SnapshotText& text, const char* label, const std::string& value)
{
    append_text_field(text, "DK");
    append_text_field(text, label);
    append_string_field(text, value);
    end_record(text);
}

// The unit is chosen from the unrounded size: 1234567 gives "1,2 Mio", 12345 gives "12k", 999
// stays "999", and 999999 is still below a million and gives "1.000k".
std::string largest_hit_text(int64_t l)
{
    const double v = double(l);
    const double a = std::fabs(v);
    if (a >= 1e12)
        return format_number_de(v / 1e12, 1) + " Bio";
    if (a >= 1e9)
        return format_number_de(v / 1e9, 1) + " Mrd";
    if (a >= 1e6)
        return format_number_de(v / 1e6, 1) + " Mio";
    if (a >= 1000)
        return format_number_de(v / 1000, 0) + "k";
    return std::to_string(l);
}

void write_key_figures(SnapshotText& text, const PowerHits& ph, int64_t total, int64_t power, int64_t minion)
{
    // Without direct hits the divisor becomes 1, so counters that are 0 as well read "0,0 %"
    // instead of dividing by zero.
    const double h = double(ph.hits == 0 ? 1 : ph.hits);
    auto rate = [h](int64_t c) { return format_number_de(fixed1(double(c) / h * 100.0), 1) + " %"; };
    write_key_figure(text, "Krit", rate(ph.crits));
    write_key_figure(text, "Flanke", rate(ph.flanking));
    write_key_figure(text, "Über 90 %", rate(ph.ninety));
    write_key_figure(text, "Bewegung", rate(ph.moving));
    write_key_figure(text, "Streifschuss", rate(ph.glances));
    long long pp = 0, cp = 0;
    double mp = 0;
    // Without damage the shares keep their zeros and the texts read "0 / 0" and "0,0 %".
    if (total != 0) {
        // Rounded in two steps, first to one decimal, then to a whole number with ties to even.
        // For 4946 of 10000, 49.46 becomes 49.5 and then 50; the other part, 50.54, becomes 50.5
        // and also 50. Rounding once would give 49 and 51.
        pp = std::llrint(fixed1(double(power) / double(total) * 100.0));
        cp = std::llrint(fixed1(double(total - power) / double(total) * 100.0));
        mp = fixed1(double(minion) / double(total) * 100.0);
    }
    write_key_figure(text, "Power / Condi", std::to_string(pp) + " / " + std::to_string(cp));
    write_key_figure(text, "Begleiter", format_number_de(mp, 1) + " %");
    write_key_figure(text, "Größter Treffer", largest_hit_text(ph.max_hit));
}

// [SECTION] Series, skills and targets --------------------------------------------------------------

// A single fight's seconds, or an aggregate's; never more than the engine's series can hold, so a
// bogus event time far in the future cannot make the text (or the array behind it) huge.
size_t series_length(const FightRecord& f)
{
    if (f.kind != k_fight_plain)
        return size_t(std::clamp<int64_t>(f.seconds_sum, 0, k_max_aggregate_second + 1));
    // The second that has begun counts too: a duration of 12345 ms covers seconds 0 to 12, which
    // is 13 values.
    const int64_t n = floored_duration(f.end - f.start) / 1000 + 1;
    return size_t(std::min<int64_t>(n, k_max_fight_second + 1));
}

void write_series(SnapshotText& text, const ChosenFight& c, const PlayerDamage& p, const DetailBasis& b)
{
    std::vector<int64_t> values;
    collect_player_second_series(p, series_length(*c.fight), [&b](uint32_t key) { return b.counts(key); }, values);
    append_text_field(text, "DC");
    // Opens the field with empty content. The comma-separated list is then appended straight to
    // text.out and becomes that content, so nothing may be written in between.
    append_text_field(text, "");
    std::string& out = text.out;
    out.reserve(out.size() + values.size() * 4);
    // An int64_t needs at most 20 characters with its sign, so to_chars cannot run out of room and
    // its error code is not checked.
    char buf[24];
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out.push_back(',');
        const auto r = std::to_chars(buf, buf + sizeof buf, values[i]);
        out.append(buf, r.ptr);
    }
    end_record(text);
}

void write_targets(SnapshotText& text, const LiveEngine& engine, const ChosenFight& c, const PlayerDamage& p,
                   const DetailBasis& b)
{
    // The percent base covers every species entry, in boss mode too, and is taken before the cut
    // to the shown rows. The shown percentages can therefore add up to less than 100.
    int64_t sum = 0;
    for (const auto& e : p.species_damage.entries)
        sum += e.sum;
    std::vector<TargetDamageTally> rows;
    for (const auto& e : p.species_damage.entries) {
        // The flag bit is removed for the name lookup only; the boss test below still needs the
        // full key.
        const uint32_t id = e.key & ~k_boss_species_bit;
        auto it = engine.species_names.find(id);
        std::string name = it != engine.species_names.end() && !it->second.empty() ? it->second : "#" + std::to_string(id);
        // A fight without a target flags no species (species 0 is not a target).
        const uint8_t boss = b.aggregate ? ((e.key & k_boss_species_bit) ? 1 : 0) : (b.target != 0 && e.key == b.target);
        // Species that share a name are merged into one row, but only with the same boss flag, so
        // a target never blends with other foes of its name.
        auto same = std::find_if(rows.begin(), rows.end(),
                                 [&](const TargetDamageTally& t) { return t.is_boss == boss && t.name == name; });
        if (same != rows.end()) {
            same->damage += e.sum;
            continue;
        }
        TargetDamageTally& t = rows.emplace_back();
        t.name = std::move(name);
        t.is_boss = boss;
        t.damage = e.sum;
    }
    // Merging changes the damage of earlier rows, so the order is only settled after the last
    // entry.
    stable_sort_target_rows(rows);
    const size_t shown = std::min(rows.size(), k_detail_target_rows);
    for (size_t i = 0; i < shown; ++i) {
        const TargetDamageTally& t = rows[i];
        append_text_field(text, "DT");
        append_string_field(text, t.name);
        append_integer_field(text, t.is_boss);
        append_integer_field(text, t.damage);
        append_real_field(text, sum == 0 ? 0.0 : fixed1(double(t.damage) / double(sum) * 100.0));
        // Divides by the all-targets duration, not by b.q, because this table lists all targets
        // even in boss mode.
        append_integer_field(text, per_second_value(t.damage, c.dall));
        end_record(text);
    }
}

} // namespace

void write_skill_detail_row(SnapshotText& text, const LiveEngine& engine, const char* code, const PlayerSkillTally& t)
{
    // Condition rows and rows without hits have no meaningful crit or flanking rate. They carry
    // -1, which stays distinct from a real 0 percent, and the division by zero hits is avoided.
    const bool rated = t.hits != 0 && t.condition == 0;
    append_text_field(text, code);
    append_integer_field(text, t.minion);
    append_string_field(text, learned_or_builtin_skill_name(engine, t.skill_id));
    append_integer_field(text, t.damage);
    append_real_field(text, t.percent);
    append_integer_field(text, t.per_second);
    append_integer_field(text, t.hits);
    append_integer_field(text, rated ? percent_value(t.crits, t.hits) : -1);
    append_integer_field(text, rated ? percent_value(t.flanking, t.hits) : -1);
    append_integer_field(text, t.max_hit);
    append_integer_field(text, t.condition);
    end_record(text);
}

void write_player_detail(SnapshotText& text, const LiveEngine& engine, const ChosenFight& c, const PlayerDamage& p,
                         bool comparison)
{
    const DetailBasis b = basis_of(c);
    PowerHits power_hits;
    std::vector<PlayerSkillTally> rows = skill_tallies(p, b, power_hits);
    int64_t total = 0, power = 0, minion = 0;
    // `minion` overlaps `power`: direct minion damage counts in both. With 600 own direct, 300
    // direct minion and 100 condition damage, the total is 1000, the split reads "90 / 10" and the
    // minion share is 30,0 %.
    for (const PlayerSkillTally& t : rows) {
        total += t.damage;
        if (!t.condition)
            power += t.damage;
        if (t.minion)
            minion += t.damage;
    }
    // A second pass, since each share needs the finished total.
    for (PlayerSkillTally& t : rows) {
        t.percent = total == 0 ? 0.0 : fixed1(double(t.damage) / double(total) * 100.0);
        t.per_second = per_second_value(t.damage, b.q);
    }

    const AgentInfo& info = find_agent_info(engine, p.agent);
    append_text_field(text, comparison ? "CD" : "D");
    append_unsigned_field(text, p.agent);
    append_string_field(text, display_name(info));
    append_spec_field(text, info);
    append_string_field(text, info.account);
    append_integer_field(text, info.subgroup);
    append_text_field(text, profession_colour(info.profession));
    append_integer_field(text, per_second_value(total, b.q));
    append_integer_field(text, total);
    end_record(text);

    // Only the output is cut. The header and the key figures have been summed over all rows.
    const size_t shown = std::min(rows.size(), k_detail_skill_rows);
    if (comparison) {
        for (size_t i = 0; i < shown; ++i)
            write_skill_detail_row(text, engine, "CS", rows[i]);
        return;
    }
    write_key_figures(text, power_hits, total, power, minion);
    write_series(text, c, p, b);
    for (size_t i = 0; i < shown; ++i)
        write_skill_detail_row(text, engine, "DS", rows[i]);
    write_targets(text, engine, c, p, b);
}

// [SECTION] Phases ----------------------------------------------------------------------------------

void write_player_phase_rows(SnapshotText& text, const ChosenFight& c, const PlayerDamage& p)
{
    // Phases are always measured on the chosen target, whatever the boss mode, matching how
    // find_phases builds them.
    const uint32_t t = uint32_t(c.target);
    for (size_t i = 0; i < c.phases.size(); ++i) {
        const PhaseSpan& ph = c.phases[i];
        const int64_t v = sum_target_damage_in_seconds(p, t, ph.start, ph.last);
        int64_t all = 0;
        // The share's base is the damage of everyone in the player table to the same target in the
        // same seconds.
        for (const PlayerValueTally& pv : c.values)
            all += sum_target_damage_in_seconds(*pv.damage, t, ph.start, ph.last);
        // Both ends are inclusive, so a phase from second 10 to 14 lasts 5000 ms, not 4000.
        int64_t d = (ph.last - ph.start) * 1000 + 1000;
        if (d < 2)
            d = 1;
        append_text_field(text, "DP");
        append_integer_field(text, int64_t(i));
        append_integer_field(text, v);
        append_integer_field(text, per_second_value(v, d));
        append_real_field(text, all == 0 ? 0.0 : fixed1(double(v) / double(all) * 100.0));
        end_record(text);
    }
}
