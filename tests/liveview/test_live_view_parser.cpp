// The parser, one table per record family: a text in, the whole model out (every member compared
// against a default parse with the expected changes). Then the lines that are skipped, and the
// language decision with the label overrides.
//
// [SECTION] Table harness
// [SECTION] Head and design records
// [SECTION] Fight, total, current and summary records
// [SECTION] Value lists, boons and defence
// [SECTION] Player detail and comparison
// [SECTION] Deaths and enemy skills
// [SECTION] Cleanses and conditions
// [SECTION] Skipped lines and whole-model replacement
// [SECTION] Language and label overrides
// GCC 12 warns about std::string's own copies in the expected texts built with "+" (a known false
// alarm of -Wrestrict); it has to be off before <string> comes in.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/liveview/live_view_test_support.h"

// Expected rows name only the members that matter; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// [SECTION] Table harness

namespace {

// A row whose colour field is missing or empty gets this value, not 0, so every expected row
// without a colour in its text has to name it explicitly.
constexpr uint32_t k_grey = 0xFFB4A096u; // the fallback colour
// Colours are packed with red in the lowest byte and full alpha on top: in "#72C1D9" red is 72,
// green C1 and blue D9, which gives FF D9 C1 72 from the highest byte down.
constexpr uint32_t k_blue = 0xFFD9C172u; // "#72C1D9"
constexpr uint32_t k_slate = 0xFFB5A39Au; // "#9aa3b5"

// One row of a table. The text is a std::string so that a case can be joined from generated column
// lines and its own record. The expectation is a plain function pointer, so the lambdas must not
// capture anything.
struct RecordCase {
    const char* name;
    std::string text;
    void (*expect)(LiveViewModel&); // turns a default parse into the expected model
};

// GoogleTest prints a parameter through this operator when it finds one and otherwise dumps raw
// bytes. It has to stay in the same namespace as RecordCase so that argument-dependent lookup
// reaches it.
std::ostream& operator<<(std::ostream& os, const RecordCase& c) { return os << c.name; }

// Joins the parsing fixture, which supplies parse(), with GetParam(). The name is shared by all
// the tables below, each of which instantiates the same test body under its own prefix.
class LiveViewRecords : public LiveViewParse, public ::testing::WithParamInterface<RecordCase> {};

// The expectation starts from parse("") and not from a default-constructed model, because the
// parser sets some members even for an empty text, such as filled. A record that changes a member
// its case does not mention therefore fails the comparison.
TEST_P(LiveViewRecords, TextGivesTheModel)
{
    const RecordCase& c = GetParam();
    LiveViewModel expected = parse("");
    c.expect(expected);
    const LiveViewModel got = parse(c.text);
    // A failure reports the case name and the text but not the member that differs, so a case
    // should stay small enough to find it by reading.
    EXPECT_TRUE(got == expected) << c.name << ": " << c.text;
}

// GoogleTest appends the returned text to the test name, so case names must be unique within one
// table and may contain only letters, digits and underscores.
std::string case_name(const ::testing::TestParamInfo<RecordCase>& info) { return info.param.name; }

} // namespace

// [SECTION] Head and design records

INSTANTIATE_TEST_SUITE_P(
    Head, LiveViewRecords,
    ::testing::Values(
        RecordCase{"T_alone", "T\n",
                   [](LiveViewModel& m) {
                       // A bare T still overwrites the design: the missing name reads as empty and
                       // the missing numbers as 0. The level and fade times are not listed because
                       // a T without them leaves them alone.
                       m.design_name = "";
                       m.level_thresholds = {0, 0, 0};
                       m.effects_on = 0;
                       m.focus_percent = {0, 0, 0};
                   }},
        RecordCase{"T_all_15_fields", "T\tzevuzizuvo\t1000\t2000\t3000.5\t1\t10\t20\t30\t4\t5\t6\t1500\t2500\t350\n",
                   [](LiveViewModel& m) {
                       // The count of 15 includes the code itself: one name, three thresholds, the
                       // effects switch, three percentages, three picture versions and three times
                       // follow it.
                       m.design_name = "zevuzizuvo";
                       m.level_thresholds = {1000, 2000, 3000.5};
                       m.effects_on = 1;
                       m.focus_percent = {10, 20, 30};
                       m.picture_versions = {4, 5, 6};
                       m.level_up_ms = 1500;
                       m.level_down_ms = 2500;
                       m.fade_ms = 350;
                   }},
        RecordCase{"T_14_fields_keeps_the_times", "T\tfairy\t1\t2\t3\t1\t10\t20\t30\t4\t5\t6\t1500\t2500\n",
                   [](LiveViewModel& m) {
                       // The three times are taken together or not at all: 1500 and 2500 are in
                       // the text, but without the fifteenth field both are ignored. effects_on is
                       // not listed because the 1 sent for it equals the default.
                       m.design_name = "fairy";
                       m.level_thresholds = {1, 2, 3};
                       m.focus_percent = {10, 20, 30};
                       m.picture_versions = {4, 5, 6};
                   }},
        RecordCase{"T_short_after_full_keeps_the_full_times",
                   "T\ta\t1\t2\t3\t1\t10\t20\t30\t4\t5\t6\t1500\t2500\t350\nT\tb\t7\n",
                   [](LiveViewModel& m) {
                       // The second T replaces the first one even where it is short: 7 becomes the
                       // first threshold, the other thresholds, the switch and the percentages
                       // fall to 0, and the picture versions 4, 5, 6 are gone. Only the times
                       // survive, since a short T does not touch them.
                       m.design_name = "b";
                       m.level_thresholds = {7, 0, 0};
                       m.effects_on = 0;
                       m.focus_percent = {0, 0, 0};
                       m.level_up_ms = 1500;
                       m.level_down_ms = 2500;
                       m.fade_ms = 350;
                   }},
        RecordCase{"T_large_picture_version", "T\tx\t0\t0\t0\t0\t0\t0\t0\t133497000000000001\t0\t0\n",
                   [](LiveViewModel& m) {
                       m.design_name = "x";
                       m.level_thresholds = {0, 0, 0};
                       m.effects_on = 0;
                       m.focus_percent = {0, 0, 0};
                       // The number lies above 2^53, where a double no longer holds every integer;
                       // at this size neighbouring doubles are 16 apart. Reading it through a
                       // double would lose the final 1, so it must be parsed as a 64-bit integer.
                       m.picture_versions = {133497000000000001LL, 0, 0};
                   }},
        RecordCase{"X_local", "X\tlocal\n", [](LiveViewModel& m) { m.is_local = 1; }},
        RecordCase{"X_local_with_CR_is_not_local", "X\tlocal\r\n", [](LiveViewModel&) {}},
        RecordCase{"X_other_case", "X\tLocal\n", [](LiveViewModel&) {}},
        RecordCase{"TI_sets_one_path_unfolded", "TI\t2\tC:/Bilder/Stufe \xE2\x80\x93 2.png\n",
                   [](LiveViewModel& m) { m.picture_paths[1] = "C:/Bilder/Stufe \xE2\x80\x93 2.png"; }},
        RecordCase{"TI_without_path_empties_it", "TI\t2\tx\nTI\t2\n", [](LiveViewModel&) {}},
        RecordCase{"TI_number_4_is_skipped", "TI\t4\tx\nTI\t0\ty\nTI\t-1\tz\n", [](LiveViewModel&) {}},
        RecordCase{"PV", "PV\t31\r\n", [](LiveViewModel& m) { m.protocol_version = 31; }},
        RecordCase{"S_all", "S\t1\t12\tRecording \xE2\x80\xA6\tok\n",
                   [](LiveViewModel& m) {
                       m.receiving = 1;
                       m.known_players = 12;
                       // Status texts are folded: the single ellipsis character arrives as three
                       // dots. The path of a TI record above keeps its en dash, because a folded
                       // path would name a different file.
                       m.status_texts = {"Recording ...", "ok"};
                   }},
        RecordCase{"S_second_without_fields_resets", "S\t1\t12\ta\tb\nS\n", [](LiveViewModel&) {}}),
    case_name);

// [SECTION] Fight, total, current and summary records

INSTANTIATE_TEST_SUITE_P(
    Fights, LiveViewRecords,
    ::testing::Values(
        RecordCase{"FL_only_index", "FL\t0\n", [](LiveViewModel& m) { m.fight_list = {FightEntry{}}; }},
        RecordCase{"FL_all", "FL\t2\t1\tVale Guardian\t61000.5\t1\t3\nFL\t3\t0\tTrash\t100\t2\t\n",
                   [](LiveViewModel& m) {
                       // Each FL appends one entry in text order. The second line ends with a tab,
                       // which is what creates its sixth value.
                       m.fight_list = {FightEntry{2, 1, "Vale Guardian", 61000.5, 1, 3},
                                       FightEntry{3, 0, "Trash", 100, 2, 0}}; // an empty field is a field: 0
                   }},
        RecordCase{"FG", "FG\t90000\t3\t1\n",
                   [](LiveViewModel& m) {
                       // The presence flag comes from the record itself and not from its values,
                       // so the bare FG in the next case sets it too while the numbers stay at
                       // their defaults.
                       m.total_present = 1;
                       m.total_duration_ms = 90000;
                       m.total_fights = 3;
                       m.total_boss = 1;
                   }},
        RecordCase{"FG_without_fields_is_present", "FG\n", [](LiveViewModel& m) { m.total_present = 1; }},
        RecordCase{"F_all", "F\tVale Guardian\t1\t61000\t1\t1\t1000000\t16393.4\tMedian\t300000\t20000\t2\n",
                   [](LiveViewModel& m) {
                       // Counting the code as field 0, the name is field 1 and the selected phase
                       // is field 11. The two cases below depend on this numbering.
                       m.fight_present = 1;
                       m.fight_name = "Vale Guardian";
                       m.fight_is_current = 1;
                       m.fight_duration_ms = 61000;
                       m.fight_boss_mode = 1;
                       m.fight_has_target = 1;
                       m.fight_total = 1000000;
                       m.fight_per_second = 16393.4;
                       m.fight_median_label = "Median";
                       m.fight_median_ms = 300000;
                       m.fight_top_value = 20000;
                       m.selected_phase = 2;
                   }},
        RecordCase{"F_without_field_11_has_no_phase", "F\tx\n",
                   [](LiveViewModel& m) {
                       // The line ends long before field 11, so selected_phase keeps its default
                       // and is not set to 0.
                       m.fight_present = 1;
                       m.fight_name = "x";
                   }},
        RecordCase{"F_empty_field_11_is_phase_0", "F\tx\t0\t0\t0\t0\t0\t0\t\t0\t0\t\n",
                   [](LiveViewModel& m) {
                       m.fight_present = 1;
                       m.fight_name = "x";
                       // The tab after the tenth value makes field 11 exist, although it is empty,
                       // and an empty number reads as 0. The parser must therefore look at the
                       // number of fields and not at whether the text is empty, or this case and
                       // the one before it would give the same phase.
                       m.selected_phase = 0;
                   }},
        RecordCase{"PH", "PH\t0\t0\t30000.5\nPH\t1\t30000.5\t61000\n",
                   [](LiveViewModel& m) { m.phase_list = {PhaseEntry{0, 0, 30000.5}, PhaseEntry{1, 30000.5, 61000}}; }},
        RecordCase{"CU", "CU\t12345.6\t2345\t5\n",
                   [](LiveViewModel& m) {
                       m.current_present = 1;
                       m.current_squad_per_second = 12345.6;
                       m.current_own_per_second = 2345;
                       m.current_seconds = 5;
                   }},
        RecordCase{"SU", "SU\t7\t1\t2\t60000\t1\t1000000\t16666\t10\t2\t1\tSabetha\n",
                   [](LiveViewModel& m) {
                       m.summary_present = 1;
                       m.summary_fights = 7;
                       m.summary_kind = 1;
                       m.summary_merged = 2;
                       m.summary_duration_ms = 60000;
                       m.summary_boss_damage = 1;
                       m.summary_total = 1000000;
                       m.summary_per_second = 16666;
                       m.summary_players = 10;
                       m.summary_downs = 2;
                       m.summary_deaths = 1;
                       m.summary_name = "Sabetha";
                   }},
        RecordCase{"SP", "SP\t1\t2000123\tMira\tFirebrand\t#72C1D9\t500000\t8333\t50\t1\nSP\t2\n",
                   [](LiveViewModel& m) {
                       // The second row has only its rank. Designated initialisers leave the other
                       // members at their defaults, but the colour must be named because a missing
                       // colour becomes the fallback.
                       m.summary_squad = {SummaryPlayerRow{1, "2000123", "Mira", "Firebrand", k_blue, 500000, 8333, 50, 1},
                                          SummaryPlayerRow{.rank = 2, .colour = k_grey}};
                   }},
        RecordCase{"RH", "RH\t10\t8\t6\n",
                   [](LiveViewModel& m) {
                       m.raid_present = 1;
                       m.raid_row_count = 10;
                       m.raid_with_food = 8;
                       m.raid_with_utility = 6;
                   }},
        RecordCase{"RC", "RC\t5\tMira\tFirebrand\t#9aa3b5\t2\t1\t57276\tFood\t60000\t9963\tUtility\t30000\tmira.1234\n",
                   [](LiveViewModel& m) {
                       // Positional initialisers follow the struct and not the record. The account
                       // is the last field of the text but the fourth member, and the two names
                       // "Food" and "Utility" stand together before the numbers, with the ids
                       // 57276 and 9963 ahead of the times 60000 and 30000.
                       m.raid_check_rows = {RaidCheckRow{"5", "Mira", "Firebrand", "mira.1234", "Food", "Utility", k_slate, 2,
                                                         1, 57276, 9963, 60000, 30000}};
                   }}),
    case_name);

// [SECTION] Value lists, boons and defence

namespace {

// Builds n BL lines with ids from 700; for i = 1 the line is BL, 701, B1, 0, Boon 1. It must stay
// in step with boon_column_rows, which gives the rows these lines are expected to produce.
std::string boon_columns(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "BL\t" + std::to_string(700 + i) + "\tB" + std::to_string(i) + "\t0\tBoon " + std::to_string(i) + "\n";
    return text;
}

// The model side of boon_columns. The 0 comes third in the text but last in the row, after both
// names.
std::vector<BoonColumn> boon_column_rows(int n)
{
    std::vector<BoonColumn> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(BoonColumn{700 + i, "B" + std::to_string(i), "Boon " + std::to_string(i), 0});
    return rows;
}

} // namespace

// Lines end at LF alone, so a CR stays in the last field. What it does there depends on the kind
// of field: a text keeps it ("acc\r" in the R table entry), while a colour such as "#72C1D9"
// followed by CR still reads correctly.
INSTANTIATE_TEST_SUITE_P(
    Values, LiveViewRecords,
    ::testing::Values(
        RecordCase{"R_all", "R\t2000123\tMira\tFirebrand\t#72C1D9\t3\t1\t123.4\t12.3\t4567\t25\t-1\tmira.1234\n",
                   [](LiveViewModel& m) {
                       // The account ends the record but is the fourth member of the row. The
                       // value before it, the comparison, may be negative: -1 is passed through,
                       // whereas a record that stops before this field gives 0.
                       m.player_rows = {PlayerRow{"2000123", "Mira", "Firebrand", "mira.1234", k_blue, 3, 1, 123.4, 12.3,
                                                  4567, 25, -1}};
                   }},
        RecordCase{"R_11_fields_has_comparison_0", "R\t1\tA\tS\t#72C1D9\t3\t0\t1\t2\t3\t25\n",
                   [](LiveViewModel& m) { m.player_rows = {PlayerRow{"1", "A", "S", "", k_blue, 3, 0, 1, 2, 3, 25, 0}}; }},
        RecordCase{"R_code_only_has_the_fallback_colour", "R\n",
                   [](LiveViewModel& m) { m.player_rows = {PlayerRow{.colour = k_grey}}; }},
        RecordCase{"R_CR_stays_in_the_last_text", "R\t1\tA\tS\t#72C1D9\t3\t0\t1\t2\t3\t25\t5\tacc\r\n",
                   [](LiveViewModel& m) { m.player_rows = {PlayerRow{"1", "A", "S", "acc\r", k_blue, 3, 0, 1, 2, 3, 25, 5}}; }},
        RecordCase{"R_empty_fields", "R\t\t\t\t\t\t\t\t\t\t\t\t\n",
                   [](LiveViewModel& m) { m.player_rows = {PlayerRow{.colour = k_grey}}; }},
        RecordCase{"R_texts_are_folded", "R\t1\tA\xE2\x80\x94" "B \xE2\x80\x9Cx\xE2\x80\x9D\n",
                   [](LiveViewModel& m) { m.player_rows = {PlayerRow{.id = "1", .name = "A-B \"x\"", .colour = k_grey}}; }},
        RecordCase{"BD", "BD\t61000\n", [](LiveViewModel& m) { m.boon_duration_ms = 61000; }},
        RecordCase{"BL", "BL\t740\tMacht\t1\tMight\nBL\t1187\n",
                   [](LiveViewModel& m) { m.boon_columns = {BoonColumn{740, "Macht", "Might", 1}, BoonColumn{1187}}; }},
        RecordCase{"BG_takes_every_further_field", "BL\t1\nBG\t1\t50.5\t-1\t\t7\n",
                   [](LiveViewModel& m) {
                       // A BG record has no fixed length and is not limited by the number of
                       // columns: one BL precedes it and four values are kept. The empty third
                       // value still takes its place as 0, so later values do not move up.
                       m.boon_columns = {BoonColumn{1}};
                       m.boon_groups = {BoonGroupRow{1, {50.5, -1, 0, 7}}};
                   }},
        RecordCase{"BR_before_any_BL_takes_every_field_as_value", "BR\t1\tN\t#72C1D9\t2\t1\t10\t20\tSpec\n",
                   [](LiveViewModel& m) {
                       // The spec follows the values, so finding it requires the number of BL
                       // columns read so far. With none read, nothing marks the end of the values:
                       // "Spec" is taken as a number, gives 0 as the third value, and the spec
                       // stays empty.
                       m.boon_rows = {BoonRow{"1", "N", "", k_blue, 2, 1, {10, 20, 0}}};
                   }},
        RecordCase{"BR_after_12_BL_with_9_fields", boon_columns(12) + "BR\t1\tN\t#72C1D9\t2\t0\t1.5\t2\t3\n",
                   [](LiveViewModel& m) {
                       // Twelve columns are known but only three values are sent. The list stays
                       // at three entries and is not padded to twelve, so code that uses the row
                       // cannot assume one value for each column. The spec is empty because the
                       // line ends first.
                       m.boon_columns = boon_column_rows(12);
                       m.boon_rows = {BoonRow{"1", "N", "", k_blue, 2, 0, {1.5, 2, 3}}};
                   }},
        RecordCase{"BR_after_2_BL_has_its_spec", boon_columns(2) + "BR\t1\tN\t#72C1D9\t2\t0\t1\t2\tChrono\tx\n",
                   [](LiveViewModel& m) {
                       // With two columns the fields 6 and 7 are values, field 8 is the spec and
                       // the trailing "x" is dropped.
                       m.boon_columns = boon_column_rows(2);
                       m.boon_rows = {BoonRow{"1", "N", "Chrono", k_blue, 2, 0, {1, 2}}};
                   }},
        RecordCase{"BR_counts_only_the_BL_before_it", boon_columns(1) + "BR\t1\tN\t#72C1D9\t2\t0\t9\tSpec\n" + boon_columns(1),
                   [](LiveViewModel& m) {
                       // One column is known when the BR is read, so 9 is its only value and the
                       // next field is the spec. The BL after it adds a column without changing
                       // the finished row. Both BL lines carry id 700, which shows that equal ids
                       // are kept as separate columns.
                       m.boon_columns = {BoonColumn{700, "B0", "Boon 0", 0}, BoonColumn{700, "B0", "Boon 0", 0}};
                       m.boon_rows = {BoonRow{"1", "N", "Spec", k_blue, 2, 0, {9}}};
                   }},
        RecordCase{"DR", "DR\t5\tMira\t#72C1D9\t1\t1\t1\t2\t3\t4\t5\t6\tFirebrand\nDR\t6\n",
                   [](LiveViewModel& m) {
                       // The spec closes the record but is the third member of the row. The second
                       // line has only an id and therefore gets the fallback colour.
                       m.defence_rows = {DefenceRow{"5", "Mira", "Firebrand", k_blue, 1, 1, 1, 2, 3, 4, 5, 6},
                                         DefenceRow{.id = "6", .colour = k_grey}};
                   }},
        RecordCase{"DR_colour_in_the_last_field_with_CR", "DR\t5\tN\t#72C1D9\r\n",
                   [](LiveViewModel& m) { m.defence_rows = {DefenceRow{.id = "5", .name = "N", .colour = k_blue}}; }}),
    case_name);

// [SECTION] Player detail and comparison

INSTANTIATE_TEST_SUITE_P(
    Detail, LiveViewRecords,
    ::testing::Values(
        RecordCase{"D", "D\t2000123\tMira\tFirebrand\tmira.1234\t3\t#72C1D9\t12345.5\t750000\n",
                   [](LiveViewModel& m) {
                       m.detail_present = 1;
                       m.detail_id = "2000123";
                       m.detail_name = "Mira";
                       m.detail_spec = "Firebrand";
                       m.detail_account = "mira.1234";
                       m.detail_subgroup = 3;
                       m.detail_colour = k_blue;
                       m.detail_per_second = 12345.5;
                       m.detail_total = 750000;
                   }},
        RecordCase{"D_code_only", "D\n",
                   [](LiveViewModel& m) {
                       // Only the flag and the colour need stating: missing texts and numbers come
                       // out equal to the defaults, but a missing colour becomes the fallback.
                       m.detail_present = 1;
                       m.detail_colour = k_grey;
                   }},
        RecordCase{"DK", "DK\tKrit\t45,2 %\nDK\tGr\xC3\xB6\xC3\x9F" "ter Treffer\n",
                   [](LiveViewModel& m) {
                       // Both halves are texts, so "45,2 %" keeps its decimal comma and its unit.
                       // Folding leaves the German letters in the second key alone, and a key
                       // without a value gets an empty text.
                       m.detail_key_figures = {KeyFigure{"Krit", "45,2 %"},
                                               KeyFigure{"Gr\xC3\xB6\xC3\x9F" "ter Treffer", ""}};
                   }},
        RecordCase{"DC_empty_piece_reads_0", "DC\t1,,3\n", [](LiveViewModel& m) { m.detail_series = {1, 0, 3}; }},
        RecordCase{"DC_trailing_comma_adds_nothing", "DC\t1,2,\n", [](LiveViewModel& m) { m.detail_series = {1, 2}; }},
        RecordCase{"DC_empty_field_gives_nothing", "DC\t\nDC\n", [](LiveViewModel&) {}},
        RecordCase{"DC_continues_the_list", "DC\t1,2\nDC\t,3\r\n",
                   [](LiveViewModel& m) { m.detail_series = {1, 2, 0, 3}; }},
        RecordCase{"DS_all", "DS\t1\tFireball\t1000\t12.5\t100\t10\t45\t60\t300\t1\n",
                   [](LiveViewModel& m) {
                       // Crit is field 7 (45) and flank is field 8 (60), with the code as field 0.
                       // The two shorter cases below show that they differ when missing: crit
                       // becomes 0, flank becomes -1. A -1 that is sent for crit is kept as it is.
                       m.detail_skills = {PlayerSkillRow{1, "Fireball", 1000, 12.5, 100, 10, 45, 60, 300, 1}};
                   }},
        RecordCase{"DS_7_fields_crit_0_flank_none", "DS\t0\tSlash\t1000\t12.5\t100\t10\n",
                   [](LiveViewModel& m) { m.detail_skills = {PlayerSkillRow{0, "Slash", 1000, 12.5, 100, 10, 0, -1, 0, 0}}; }},
        RecordCase{"DS_8_fields_flank_none", "DS\t0\tSlash\t1000\t12.5\t100\t10\t-1\n",
                   [](LiveViewModel& m) { m.detail_skills = {PlayerSkillRow{0, "Slash", 1000, 12.5, 100, 10, -1, -1, 0, 0}}; }},
        RecordCase{"DT", "DT\tVale Guardian\t1\t900000\t90.5\t15000\n",
                   [](LiveViewModel& m) { m.detail_targets = {TargetDamageRow{"Vale Guardian", 1, 900000, 90.5, 15000}}; }},
        RecordCase{"DP", "DP\t1\t50000\t1000\t12.5\n",
                   [](LiveViewModel& m) { m.detail_phases = {PhaseDamageRow{1, 50000, 1000, 12.5}}; }},
        RecordCase{"CD_does_not_read_account_and_subgroup", "CD\t77\tLu\tChrono\tlu.1\t4\t#9aa3b5\t999\t5000\n",
                   [](LiveViewModel& m) {
                       // CD has the same layout as D, so the account "lu.1" and the subgroup 4
                       // must be stepped over for the colour to be found in field 6.
                       m.compare_present = 1;
                       m.compare_id = "77";
                       m.compare_name = "Lu";
                       m.compare_spec = "Chrono";
                       m.compare_colour = k_slate;
                       m.compare_per_second = 999;
                       m.compare_total = 5000;
                   }},
        RecordCase{"CS_as_DS", "CS\t0\tShatter\t10\t1\t2\t3\n",
                   [](LiveViewModel& m) { m.compare_skills = {PlayerSkillRow{0, "Shatter", 10, 1, 2, 3, 0, -1, 0, 0}}; }},
        RecordCase{"TD", "TD\t5\tMira\tFirebrand\tmira.1\t2\t#72C1D9\t100\t6000\t4000\t2000\t30\t900\n",
                   [](LiveViewModel& m) {
                       // The first eight fields are laid out as in D, with the colour in field 6,
                       // the rate in 7 and the total in 8. Fields 9 to 12 add strike, condition,
                       // hits and the largest hit.
                       m.taken_present = 1;
                       m.taken_id = "5";
                       m.taken_name = "Mira";
                       m.taken_spec = "Firebrand";
                       m.taken_account = "mira.1";
                       m.taken_subgroup = 2;
                       m.taken_colour = k_blue;
                       m.taken_per_second = 100;
                       m.taken_total = 6000;
                       m.taken_strike = 4000;
                       m.taken_condition = 2000;
                       m.taken_hits = 30;
                       m.taken_max_hit = 900;
                   }},
        RecordCase{"TS", "TS\t1\tBurning\t3000\t50.5\t50\t20\t400\n",
                   [](LiveViewModel& m) { m.taken_skills = {PlayerTakenSkillRow{1, "Burning", 3000, 50.5, 50, 400, 20}}; }}),
    case_name);

// [SECTION] Deaths and enemy skills

INSTANTIATE_TEST_SUITE_P(
    Deaths, LiveViewRecords,
    ::testing::Values(
        RecordCase{"XL", "XL\t0\t2\t45000.5\t1\t5\tMira\tFirebrand\t#72C1D9\t3\t1\tUnstable Magic Spike\tVale Guardian\t1\n",
                   [](LiveViewModel& m) {
                       // The struct groups its members differently from the record: field 4 and
                       // field 9 (the 1 and the 3) come before the time 45000.5, which is field 3
                       // of the text, and the colour comes after all the texts.
                       m.death_list = {DeathEvent{0, 2, 1, 3, 45000.5, "5", "Mira", "Firebrand", "Unstable Magic Spike",
                                                  "Vale Guardian", k_blue, 1, 1}};
                   }},
        RecordCase{"XR", "XR\t3\t1\t45000\t1\t5\tMira\tFirebrand\t#72C1D9\tSpike\tBoss\t25000\n",
                   [](LiveViewModel& m) {
                       // XR fills single members and so describes one death at a time, while XH
                       // and XP append to their own lists. Those two need no XR before them, as
                       // their cases below show.
                       m.death_present = 1;
                       m.death_index = 3;
                       m.death_fight_number = 1;
                       m.death_ms = 45000;
                       m.death_dead = 1;
                       m.death_id = "5";
                       m.death_name = "Mira";
                       m.death_spec = "Firebrand";
                       m.death_colour = k_blue;
                       m.death_skill = "Spike";
                       m.death_source = "Boss";
                       m.death_recap_damage = 25000;
                   }},
        RecordCase{"XH", "XH\t-2500\t1\tBleeding\t300\tBoss\n",
                   [](LiveViewModel& m) { m.recap_hits = {RecapHit{-2500, 300, 1, "Bleeding", "Boss"}}; }},
        RecordCase{"XP", "XP\t-10000\t10000\nXP\t0\t0\n",
                   [](LiveViewModel& m) { m.recap_points = {RecapPoint{-10000, 10000}, RecapPoint{0, 0}}; }},
        RecordCase{"KS", "KS\t31720\t0\tSpike\t50000\t25.5\t40\t10\t3\t1\t9000\n",
                   [](LiveViewModel& m) {
                       // The largest value, 9000, closes the record but stands before the four
                       // counts 40, 10, 3, 1 in the row.
                       m.taken_by_skill = {TakenBySkillRow{31720, 0, "Spike", 50000, 25.5, 9000, 40, 10, 3, 1}};
                   }},
        RecordCase{"KP", "KP\t5\tMira\tFirebrand\t#72C1D9\t2\t0\t5000\t4\t1\t0\t2000\n",
                   [](LiveViewModel& m) {
                       // As in KS, the last field moves forward: 2000 follows 5000 in the row and
                       // the counts 4, 1, 0 come after it.
                       m.skill_victims = {SkillVictimRow{"5", "Mira", "Firebrand", k_blue, 2, 0, 5000, 2000, 4, 1, 0}};
                   }}),
    case_name);

// [SECTION] Cleanses and conditions

namespace {

// Builds n DB lines whose ids start at 1 while the short names start at C0, so the first line is
// DB, 1, C0, Condition, 1, 2.5. Any change here has to be repeated in debuff_column_rows.
std::string debuff_columns(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "DB\t" + std::to_string(i + 1) + "\tC" + std::to_string(i) + "\tCondition\t1\t2.5\n";
    return text;
}

// The model side of debuff_columns; here the row has the same order as the record.
std::vector<DebuffColumn> debuff_column_rows(int n)
{
    std::vector<DebuffColumn> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(DebuffColumn{i + 1, "C" + std::to_string(i), "Condition", 1, 2.5});
    return rows;
}

} // namespace

// DU resembles BR in that its values depend on the columns read before it, but it treats the edge
// cases differently. With no DB before it, a DU takes no values at all and reads field 8 as the
// account, where a BR would take every remaining field as a value.
INSTANTIATE_TEST_SUITE_P(
    Conditions, LiveViewRecords,
    ::testing::Values(
        RecordCase{"CL", "CL\t5\tMira\tFirebrand\t#72C1D9\t2\t1\t30\t5\t7\t12000\t3000\t9000.5\tmira.1\n",
                   [](LiveViewModel& m) {
                       // The account is again the last field of the text and the fourth member of
                       // the row.
                       m.cleanse_rows = {CleanseRow{"5", "Mira", "Firebrand", "mira.1", k_blue, 2, 1, 30, 5, 7, 12000, 3000,
                                                    9000.5}};
                   }},
        RecordCase{"CB", "CB\t736\t2\tBurning\t12\t6000\n",
                   [](LiveViewModel& m) { m.cleanse_buffs = {CleanseBuffRow{736, 2, 12, "Burning", 6000}}; }},
        RecordCase{"DH", "DH\tGesamt\t1\t600000\n",
                   [](LiveViewModel& m) {
                       m.debuff_present = 1;
                       m.debuff_fight_name = "Gesamt";
                       m.debuff_aggregate = 1;
                       m.debuff_duration_ms = 600000;
                   }},
        RecordCase{"DB", "DB\t736\tBrn\tBurning\t1\t3.5\n",
                   [](LiveViewModel& m) { m.debuff_columns = {DebuffColumn{736, "Brn", "Burning", 1, 3.5}}; }},
        RecordCase{"DU_before_any_DB_has_no_values", "DU\t5\tN\tS\t#72C1D9\t1\t0\t42.5\tacc.1\n",
                   [](LiveViewModel& m) { m.debuff_rows = {DebuffRow{"5", "N", "S", "acc.1", k_blue, 1, 0, 42.5, {}}}; }},
        RecordCase{"DU_with_3_DB_and_9_fields", debuff_columns(3) + "DU\t5\tN\tS\t#72C1D9\t1\t0\t42.5\t7\n",
                   [](LiveViewModel& m) {
                       // Three columns are known and one value is sent, so the list is padded with
                       // 0 to {7, 0, 0}. A debuff row thus has one value per column read before
                       // it, unlike a boon row, which stays short.
                       m.debuff_columns = debuff_column_rows(3);
                       m.debuff_rows = {DebuffRow{"5", "N", "S", "", k_blue, 1, 0, 42.5, {7, 0, 0}}};
                   }},
        RecordCase{"DU_with_3_DB_and_its_account", debuff_columns(3) + "DU\t5\tN\tS\t#72C1D9\t1\t0\t42.5\t7\t8\t9\tacc.1\r\n",
                   [](LiveViewModel& m) {
                       // Seven fixed fields and three values put the account in field 11. As the
                       // last text on the line it keeps the CR.
                       m.debuff_columns = debuff_column_rows(3);
                       m.debuff_rows = {DebuffRow{"5", "N", "S", "acc.1\r", k_blue, 1, 0, 42.5, {7, 8, 9}}};
                   }}),
    case_name);

// [SECTION] Skipped lines and whole-model replacement

TEST_F(LiveViewParse, UnknownCodesEmptyLinesAndTheHeadAreSkipped)
{
    const LiveViewModel base = parse("");
    // A code must match exactly: another case, a space before or after it, a longer code or an
    // empty one before a leading tab all leave the model as it was. The entry with the embedded
    // NUL must stay at index 10, because the loop below picks it out by that position.
    const char* texts[] = {
        "V\t1\taddon\n", "r\t1\tx\n", "R \t1\tx\n", " R\t1\n", "RR\t1\n", "TXX\t1\n", "\tR\t1\n", "ZZ\n",
        "\n\n\n", "\r\n", "R\0\t1\n",
    };
    for (const char* text : texts) {
        // The length of the NUL entry is given by hand: R, NUL, tab, 1 and LF are 5 characters.
        // Measuring it would stop at the NUL and pass just "R", which is a valid record and would
        // add a player row.
        const std::string_view view(text, text == texts[10] ? 5 : std::char_traits<char>::length(text));
        EXPECT_TRUE(parse(view) == base) << "'" << text << "'";
    }
    EXPECT_TRUE(parse("PV\t3") == parse("PV\t3\n")) << "a last line without LF";
}

TEST_F(LiveViewParse, EmptyTextGivesTheDefaultsFilled)
{
    // The same model goes through both parses, so the second one has to clear what the first left
    // behind: a row, a fight and a design name.
    LiveViewModel target;
    parse_live_view_text("R\t1\nFL\t0\nL\tSchaden\tDamage\nT\tfairy\n", target);
    parse_live_view_text("", target);
    LiveViewModel expected;
    // On a fresh model, filled is the only member that an empty text changes under the fixture's
    // settings.
    expected.filled = 1;
    EXPECT_TRUE(target == expected);
    // -1 means that no companion language is known. The first text had a label but no LG record,
    // and a label does not settle the language.
    EXPECT_EQ(g_companion_english, -1);
}

TEST_F(LiveViewParse, EachParseReplacesEveryList)
{
    LiveViewModel target;
    parse_live_view_text("R\t1\nR\t2\nDC\t1,2\nFL\t0\n", target);
    // ASSERT and not EXPECT, because the test makes no sense if the first parse added nothing; the
    // second size check also guards the access to element 0.
    ASSERT_EQ(target.player_rows.size(), 2u);
    parse_live_view_text("R\t3\nDC\t3\n", target);
    ASSERT_EQ(target.player_rows.size(), 1u);
    EXPECT_EQ(target.player_rows[0].id, "3");
    EXPECT_EQ(target.detail_series, (std::vector<double>{3}));
    // The second text has no FL at all, so lists are emptied on each parse and not just when one
    // of their records appears.
    EXPECT_TRUE(target.fight_list.empty());
}

// [SECTION] Language and label overrides

namespace {

// The second label has its ellipsis in the key and the first its en dash in the text, so one
// constant can show that folding applies to texts and not to keys.
const char* const k_english_companion = "LG\ten\nL\tSchaden\tDamage \xE2\x80\x93 total\nL\tWarte \xE2\x80\xA6\tWait\n";

} // namespace

TEST_F(LiveViewParse, EnglishCompanionOnEnglishSettingKeepsItsLabels)
{
    // The setting is 1 for German, 2 for English, 3 for Chinese and 0 for automatic. It has to be
    // set before the parse, which stores the resulting style in the model.
    g_settings.lang = 2;
    const LiveViewModel m = parse(k_english_companion);
    EXPECT_EQ(g_companion_english, 1);
    EXPECT_EQ(m.ui_non_german, 1);
    // Keys stay as they came; the texts are folded.
    const LabelOverrideMap expected = {{"Schaden", "Damage - total"}, {"Warte \xE2\x80\xA6", "Wait"}};
    EXPECT_EQ(m.label_overrides, expected);
}

// The companion's language is remembered even though the German setting decides the style; only
// the labels are thrown away.
TEST_F(LiveViewParse, EnglishCompanionOnGermanSettingDropsItsLabels)
{
    g_settings.lang = 1;
    const LiveViewModel m = parse(k_english_companion);
    EXPECT_EQ(g_companion_english, 1);
    EXPECT_EQ(m.ui_non_german, 0);
    EXPECT_TRUE(m.label_overrides.empty());
}

// X may come before or after the LG and L records with the same result, so neither can take effect
// until the whole text has been read. A local text leaves the remembered language at -1 here,
// although it contains "LG en".
TEST_F(LiveViewParse, LocalRecordAnywhereKeepsTheCompanionLanguage)
{
    g_settings.lang = 2;
    const LiveViewModel after = parse(std::string(k_english_companion) + "X\tlocal\n");
    EXPECT_EQ(g_companion_english, -1);
    EXPECT_EQ(after.is_local, 1);
    EXPECT_TRUE(after.label_overrides.empty());
    const LiveViewModel before = parse(std::string("X\tlocal\n") + k_english_companion);
    EXPECT_EQ(g_companion_english, -1);
    EXPECT_TRUE(before.label_overrides.empty());
}

TEST_F(LiveViewParse, LastLanguageRecordWins)
{
    g_settings.lang = 2;
    // The labels arrive while "en" is the latest language, yet the closing "LG de" discards them:
    // they are judged by the final language of the text and not by the one in force on their line.
    const LiveViewModel m = parse(std::string(k_english_companion) + "LG\tde\n");
    EXPECT_EQ(g_companion_english, 0);
    EXPECT_EQ(m.ui_non_german, 1) << "the English setting still decides the style";
    EXPECT_TRUE(m.label_overrides.empty());
    parse("LG\ten\r\n");
    EXPECT_EQ(g_companion_english, 0) << "\"en\" with a CR is another language";
}

// The English setting alone does not admit labels; the companion must also have named English as
// its language.
TEST_F(LiveViewParse, LabelsWithoutLanguageAreDroppedAndLeaveItUnknown)
{
    g_settings.lang = 2;
    const LiveViewModel m = parse("L\tSchaden\tDamage\n");
    EXPECT_TRUE(m.label_overrides.empty());
    EXPECT_EQ(g_companion_english, -1);
}

// A repeated key keeps its last text. A label without a text field ("Heilung") adds nothing, while
// one with an empty field ("Leer") adds an empty text. A label equal to its key is kept, and
// fields after the text are dropped.
TEST_F(LiveViewParse, LabelRecordRules)
{
    g_settings.lang = 2;
    const LiveViewModel m =
        parse("LG\ten\nL\tSchaden\tfirst\nL\tSchaden\tsecond\nL\tHeilung\nL\tLeer\t\nL\tBoss\tBoss\tignored\n");
    const LabelOverrideMap expected = {{"Boss", "Boss"}, {"Leer", ""}, {"Schaden", "second"}};
    EXPECT_EQ(m.label_overrides, expected);
}

// The steps build on each other through g_companion_english: Windows decides while it is unknown,
// "en" then overrides Windows within the same parse, the answer carries over to the local text,
// and "de" turns it back. Reordering the parses changes the expected results.
TEST_F(LiveViewParse, AutomaticLanguageFollowsTheCompanionInTheSameParse)
{
    g_settings.lang = 0;
    g_ui_language_non_german = 0; // German Windows
    EXPECT_EQ(parse("R\t1\n").ui_non_german, 0);
    const LiveViewModel m = parse(k_english_companion);
    EXPECT_EQ(m.ui_non_german, 1);
    EXPECT_EQ(m.label_overrides.size(), 2u);
    // The answer stays for later texts without a language, the local one included.
    EXPECT_EQ(parse("X\tlocal\n").ui_non_german, 1);
    EXPECT_EQ(parse("LG\tde\n").ui_non_german, 0);
}

// Relies on the companion language still being unknown at the start, since a known one would take
// precedence over Windows.
TEST_F(LiveViewParse, AutomaticLanguageWithoutCompanionFollowsWindows)
{
    g_settings.lang = 0;
    g_ui_language_non_german = 0;
    EXPECT_EQ(parse("").ui_non_german, 0);
    g_ui_language_non_german = 1;
    EXPECT_EQ(parse("").ui_non_german, 1);
}

TEST_F(LiveViewParse, ChineseInterfaceIsEnglishStyle)
{
    g_settings.lang = 0;
    // A German companion is set on purpose: the first result is 0 while the font is off, and it
    // turns to 1 once the font is active, so an automatic Chinese interface then outranks the
    // companion.
    g_companion_english = 0;
    g_ui_language_chinese = 1;
    EXPECT_EQ(parse("").ui_non_german, 0) << "no Chinese font yet";
    set_chinese_font_active_for_test(1);
    EXPECT_EQ(parse("").ui_non_german, 1);
    // The font goes off again before the setting becomes 3, so the next check shows that choosing
    // Chinese explicitly gives the English style without the font. It also keeps the font state
    // from leaking into later tests.
    set_chinese_font_active_for_test(0);
    g_settings.lang = 3;
    EXPECT_EQ(parse("").ui_non_german, 1);
    // A German companion text on the Chinese setting: English style, but no labels without "en".
    EXPECT_TRUE(parse("LG\tde\nL\tSchaden\tx\n").label_overrides.empty());
}
