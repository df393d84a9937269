// Texts from whatever answers on the companion's port: random bytes built from the format's own
// pieces, numbers outside every range, and 4 MiB texts shaped to make the parser allocate. Run under
// AddressSanitizer and UndefinedBehaviorSanitizer in CI; here they prove determinism and the limits.
//
// [SECTION] Random texts
// [SECTION] Numbers outside every range
// [SECTION] 4 MiB texts
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "tests/liveview/live_view_test_support.h"

// [SECTION] Random texts

namespace {

const char* const k_pieces[] = {
    "T", "X", "S", "L", "LG", "TI", "FL", "FG", "DT", "DP", "CD", "CS", "F", "PV", "XL", "XR", "XH", "XP", "KS", "KP",
    "CL", "CB", "DH", "CU", "SU", "SP", "RH", "RC", "DB", "DU", "TD", "TS", "PH", "DR", "R", "BD", "BL", "BG", "BR", "D",
    "DK", "DC", "DS", "V", "\t", "\t", "\t", "\t", "\n", "\n", "\r", "", "0", "1", "-1", "12.5", "1e300", "-1e300", "1e999",
    "inf", "nan", "-", ".", "e", "+", "2147483648", "9223372036854775808", "#72C1D9", "#12zz", "#", "local", "en", "de",
    ",", ",,", "1,2,", "\xE2", "\xE2\x80", "\xE2\x80\x93", "\xCE", "\xCE\xA3", "\xE2\x80\xA6", "\xFF",
    "", // stands for a NUL byte (random_text writes one)
};

std::string random_text(std::mt19937& rng, size_t pieces)
{
    std::uniform_int_distribution<size_t> pick(0, std::size(k_pieces) - 1);
    std::string text;
    for (size_t i = 0; i < pieces; ++i) {
        const size_t k = pick(rng);
        if (k == std::size(k_pieces) - 1)
            text.push_back('\0');
        else
            text += k_pieces[k];
    }
    return text;
}

} // namespace

TEST_F(LiveViewParse, RandomTextsParseTheSameEveryTime)
{
    g_settings.lang = 0;
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<size_t> length(0, 600);
    LiveViewModel reused;
    for (int i = 0; i < 400; ++i) {
        const std::string text = random_text(rng, length(rng));
        const int32_t english_before = g_companion_english;
        LiveViewModel first;
        parse_live_view_text(text, first);
        g_companion_english = english_before;
        parse_live_view_text(text, reused); // over the previous text's model
        ASSERT_TRUE(first == reused) << "text " << i;
        ASSERT_EQ(first.filled, 1);
        for (const DebuffRow& row : first.debuff_rows)
            ASSERT_LE(row.values.size(), first.debuff_columns.size());
        for (const BoonRow& row : first.boon_rows)
            ASSERT_LE(row.values.size(), k_live_view_max_columns);
    }
}

// [SECTION] Numbers outside every range

TEST_F(LiveViewParse, HugeAndNonFiniteNumbersSaturateOrReadZero)
{
    const char* codes[] = {"T", "S", "FL", "FG", "F", "PV", "R", "BD", "BL", "BG", "BR", "D", "DS", "DT", "DP", "CD",
                           "TD", "TS", "XL", "XR", "XH", "XP", "KS", "KP", "CL", "CB", "DH", "DB", "DU", "DR",
                           "RH", "RC", "SU", "SP", "CU", "PH", "DC"};
    for (const char* value : {"1e300", "-1e300", "1e999", "inf", "-inf", "nan"}) {
        std::string text;
        for (const char* code : codes) {
            text += code;
            for (int f = 0; f < 16; ++f)
                text += std::string("\t") + value;
            text += '\n';
        }
        const LiveViewModel m = parse(text);
        SCOPED_TRACE(value);
        const double big = value[0] == '-' ? -1.0 : 1.0;
        const bool huge = std::string(value).find("1e") != std::string::npos;
        ASSERT_EQ(m.player_rows.size(), 1u);
        const PlayerRow& r = m.player_rows[0];
        if (huge) {
            EXPECT_EQ(r.percent, big > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min());
            EXPECT_EQ(m.summary_fights, big > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min());
            EXPECT_EQ(m.protocol_version, big > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min());
            EXPECT_GT(r.total * big, 1e299);
            EXPECT_TRUE(r.is_self);
        } else {
            EXPECT_EQ(r.percent, 0);
            EXPECT_EQ(r.total, 0.0);
            EXPECT_EQ(m.summary_fights, 0);
            EXPECT_FALSE(r.is_self);
        }
        EXPECT_TRUE(std::isfinite(m.fight_total));
        EXPECT_TRUE(std::isfinite(m.level_thresholds[0]));
        for (double v : m.detail_series)
            EXPECT_TRUE(std::isfinite(v));
    }
}

// [SECTION] 4 MiB texts

namespace {

constexpr size_t k_four_mib = size_t{4} << 20;

std::string repeated(std::string_view piece, size_t bytes)
{
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    return text;
}

} // namespace

TEST_F(LiveViewParse, ConditionRowsAfterManyColumnsStayBounded)
{
    // Each "DU" takes one value per "DB" before it: unbounded this would ask for terabytes.
    const std::string text = repeated("DB\n", k_four_mib / 2) + repeated("DU\n", k_four_mib / 2);
    const LiveViewModel m = parse(text);
    EXPECT_EQ(m.debuff_columns.size(), k_live_view_max_columns);
    ASSERT_EQ(m.debuff_rows.size(), k_live_view_max_rows);
    EXPECT_EQ(m.debuff_rows.back().values.size(), k_live_view_max_columns);
}

TEST_F(LiveViewParse, OneLineOfFourMebibytesOfFields)
{
    const LiveViewModel m = parse("BG\t1" + repeated("\t7", k_four_mib));
    ASSERT_EQ(m.boon_groups.size(), 1u);
    EXPECT_EQ(m.boon_groups[0].values.size(), k_live_view_max_columns);
    const LiveViewModel br = parse("BR\t1\tN\t#72C1D9\t1\t0" + repeated("\t5", k_four_mib));
    ASSERT_EQ(br.boon_rows.size(), 1u);
    EXPECT_EQ(br.boon_rows[0].values.size(), k_live_view_max_columns);
}

TEST_F(LiveViewParse, SeriesRowsAndLabelsStopAtTheirLimits)
{
    EXPECT_EQ(parse("DC\t" + repeated(",", k_four_mib)).detail_series.size(), k_live_view_max_series);
    EXPECT_EQ(parse(repeated("R\n", 4 * k_live_view_max_rows)).player_rows.size(), k_live_view_max_rows);

    g_settings.lang = 2;
    std::string labels = "LG\ten\n";
    for (size_t i = 0; i < 2 * k_live_view_max_labels; ++i)
        labels += "L\tk" + std::to_string(i) + "\tv\n";
    labels += "L\tk0\treplaced\n"; // an existing key is still replaced at the limit
    const LiveViewModel m = parse(labels);
    EXPECT_EQ(m.label_overrides.size(), k_live_view_max_labels);
    EXPECT_EQ(m.label_overrides.at("k0"), "replaced");
}

TEST_F(LiveViewParse, RandomFourMebibyteText)
{
    std::mt19937 rng(7);
    std::string text;
    while (text.size() < k_four_mib)
        text += random_text(rng, 4096);
    LiveViewModel a;
    parse_live_view_text(text, a);
    const int32_t english = g_companion_english;
    LiveViewModel b;
    parse_live_view_text(text, b);
    EXPECT_EQ(g_companion_english, english);
    EXPECT_TRUE(a == b);
}

// Names of 100 KB (about 2 MB of text): every text field is cut where no view could show more, at a
// character boundary, so the views never measure 100 KB per frame; short fields stay whole.
TEST_F(LiveViewParse, LongNamesAreCutToWhatAViewCanShow)
{
    const std::string long_name = repeated("J\xC3\xBCrgen", 100 * 1024); // 1024 falls inside a two-byte character
    std::string text = "F\t" + long_name + "\t1\t60000\t1\n";
    for (int i = 0; i < 20; ++i)
        text += "R\t" + std::to_string(i + 1) + "\t" + long_name + "\tDruid\t#20c020\t1\t0\t1\t1\t1\t1\t-1\tkonto.1234\n";
    ASSERT_GT(text.size(), 2'000'000u);
    const LiveViewModel m = parse(text);
    ASSERT_EQ(m.player_rows.size(), 20u);
    const auto is_cut_of_long_name = [&](const std::string& s) {
        return s.size() <= k_live_view_max_text && s.size() + 1 >= k_live_view_max_text &&
               long_name.compare(0, s.size(), s) == 0 && (static_cast<unsigned char>(long_name[s.size()]) & 0xC0) != 0x80;
    };
    EXPECT_TRUE(is_cut_of_long_name(m.fight_name)) << m.fight_name.size();
    for (const PlayerRow& row : m.player_rows) {
        EXPECT_TRUE(is_cut_of_long_name(row.name)) << row.name.size();
        EXPECT_EQ(row.spec, "Druid");
        EXPECT_EQ(row.account, "konto.1234");
    }

    // What a view does show stays whole: a name as long as the event stream carries (255 bytes,
    // here 85 Chinese characters), and every text of the English interface as an English companion
    // sends it, the notices and the longest text (383 bytes) among them.
    g_settings.lang = 2;
    std::string chinese_name;
    for (int i = 0; i < 17; ++i)
        chinese_name += "\xE5\xA5\xA5\xE6\x9C\xAF\xE7\x88\x86\xE8\xA3\x82\xE5\x87\xBB"; // 奥术爆裂击
    ASSERT_EQ(chinese_name.size(), 255u);
    std::string shown = "LG\ten\nF\t" + chinese_name + "\t1\t60000\t1\n";
    shown += "R\t1\t" + chinese_name + "\tDruid\t#20c020\t1\t0\t1\t1\t1\t1\t-1\tkonto.1234\n";
    for (size_t i = 0; i < k_english_text_table_size; ++i)
        shown += std::string("L\t") + k_english_text_table[i].german + "\t" + k_english_text_table[i].text + "\n";
    const LiveViewModel english = parse(shown);
    EXPECT_EQ(english.fight_name, chinese_name);
    ASSERT_EQ(english.player_rows.size(), 1u);
    EXPECT_EQ(english.player_rows[0].name, chinese_name);
    size_t longest = 0;
    for (size_t i = 0; i < k_english_text_table_size; ++i) {
        const UiTextPair& t = k_english_text_table[i];
        longest = std::max(longest, std::strlen(t.text));
        const auto it = english.label_overrides.find(std::string_view(t.german));
        ASSERT_NE(it, english.label_overrides.end()) << t.german;
        EXPECT_EQ(it->second, fold_typography_to_ascii(t.text)) << t.german;
    }
    EXPECT_GE(longest, 380u);
}
