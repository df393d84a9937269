// Reading keys and values and repairing them: a table of file contents with the value each setting
// holds afterwards, then the rules that need more than one line (the ce spread, windows swapped in,
// values written directly) and the boon column order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "core/settings.h"
#include "core/window_records.h"
#include "platform/files.h"
#include "tests/support/fixtures.h"

namespace {

// The settings are globals shared by all tests in the program, so they are reset on both sides of
// each test: before it, against what ran earlier, and after it, so that nothing set here reaches
// the next one.
class SettingsValidation : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_active_window = 0;
        reset_settings_to_defaults();
    }
    void TearDown() override
    {
        g_active_window = 0;
        reset_settings_to_defaults();
    }
    // Reads the text as "fenster.ini" into fresh defaults.
    void read(const std::string& text)
    {
        // Without this reset a key missing from the text would keep the value of the previous
        // read, and the table cases would depend on their order.
        reset_settings_to_defaults();
        // A failing ASSERT returns from read() only, not from the test that called it, so the
        // caller's checks still run and may report follow-up failures.
        ASSERT_TRUE(platform::write_file_replace(path, text));
        ASSERT_TRUE(read_settings_file(path));
    }
    // Must stay above path: members are initialised in the order they are declared, and path asks
    // dir for its file name.
    ScratchDir dir;
    std::string path = dir.file("fenster.ini");
};

// The value of a key in its file form; "w2.x" names window 2's parked value.
std::string value_of(const std::string& key)
{
    // For "w2.x" the digit gives slot '2' - '1' = 1 and the name starts at offset 3. The digit is
    // not checked, so callers must pass 2 to 4. A failed append is recorded as a test failure and
    // whatever text there is still gets returned.
    std::string out;
    if (key.size() > 3 && key[0] == 'w' && key[2] == '.') {
        EXPECT_TRUE(append_window_setting_value(out, *parked_window_settings(key[1] - '1'), key.c_str() + 3)) << key;
    } else {
        EXPECT_TRUE(append_setting_value(out, key.c_str())) << key;
    }
    return out;
}

// One row is one whole file, the key to look up afterwards and its value as text in file form. The
// text is a std::string because some rows are put together at run time, and the expected value
// carries the rounding of the output, so 12.6 is listed as 13.
struct FileCase {
    std::string text;
    const char* key;
    const char* expected;
};

// These are 255 letters, not spaces: exactly one full piece of an overlong line, so whatever
// follows them starts the next piece. It has to be defined above the table, because objects in one
// file are initialised in order and the table reads it.
const std::string k_255_blanks(255, 'z');

// Rows that set x=300 first tell a refused value, which leaves 300, from one that reads as 0. Not
// every number is clamped to the nearest end: fsize=0 stays 0 while fsize=5 becomes 10, and
// seg_gap=-15 becomes 30. bhide keeps its low 12 bits, so 4096 gives 0 and 4097 gives 1. ox and oy
// stand or fall together: one bad half sets both to -1. A single trailing comma is accepted in bcw
// but not in bord. Rows that share a text look at different keys of the same file.
const FileCase k_file_cases[] = {
    // views and modes outside their sets fall back to the default
    {"tab=foo", "tab", "dmg"},
    {"tab=raid", "tab", "raid"},
    {"tab=compact", "tab", "compact"},
    {"tab=DMG", "tab", "dmg"},
    {"metric=avg", "metric", "dps"},
    {"metric=pct", "metric", "pct"},
    {"scope=xyz", "scope", "boss"},
    {"scope=phase", "scope", "phase"},
    {"bmode=", "bmode", "recv"},
    {"bmode=gensq", "bmode", "gensq"},
    {"wmode=hm", "wmode", "nm"},
    // floats: infinite, not a number or too large keeps the old value; no number reads 0
    {"x=300\nx=nan", "x", "300"},
    {"x=300\nx=inf", "x", "300"},
    {"x=300\nx=-infinity", "x", "300"},
    {"x=300\nx=1e99", "x", "300"},
    {"x=300\nx=abc", "x", "0"},
    {"x=300\nx=", "x", "0"},
    {"x= 12.6px", "x", "13"},
    {"x=+7", "x", "7"},
    {"x=1e-60", "x", "0"},
    {"x=300\nx=1e-400", "x", "0"},
    {"opacity=1.5", "opacity", "1.00"},
    {"opacity=-2", "opacity", "0.00"},
    {"w=100", "w", "120"},
    {"h=20", "h", "48"},
    {"w=700", "w", "700"},
    {"rowh=0.5", "rowh", "1.30"},
    {"drowh=9", "drowh", "3.00"},
    {"oscale=9", "oscale", "1.60"},
    {"wt0=-5", "wt0", "0"},
    {"wt1=300000", "wt1", "200000"},
    {"wdn=25", "wdn", "20.0"},
    {"mini_t=6", "mini_t", "5.0"},
    {"cd_sc=0.1", "cd_sc", "0.80"},
    {"ox=30000\noy=5", "ox", "-1"},
    {"ox=30000\noy=5", "oy", "-1"},
    {"ox=-2\noy=5", "oy", "-1"},
    {"ox=20000\noy=-1", "ox", "20000"},
    {"st_x=-5000", "st_x", "-5000"},
    // integers
    {"fsize=0", "fsize", "0"},
    {"fsize=5", "fsize", "10"},
    {"fsize=40", "fsize", "28"},
    {"fsize=99999999999", "fsize", "28"},
    {"fsize=-99999999999", "fsize", "10"},
    {"fsize=  -3x", "fsize", "10"},
    {"seg_gap=45", "seg_gap", "30"},
    {"seg_gap=-15", "seg_gap", "30"},
    {"seg_gap=0", "seg_gap", "0"},
    {"seg_gap=15", "seg_gap", "15"},
    {"top=7", "top", "0"},
    {"top=10", "top", "10"},
    {"top=5", "top", "5"},
    {"crowgap=-5", "crowgap", "-1"},
    {"crowgap=25", "crowgap", "20"},
    {"tip_n=1", "tip_n", "3"},
    {"su_t=2", "su_t", "4"},
    {"st_sz=100", "st_sz", "72"},
    {"fy_br=10", "fy_br", "40"},
    {"lang=9", "lang", "3"},
    {"au=-1", "au", "0"},
    {"who=5", "who", "1"},
    {"who=-5", "who", "0"},
    {"gapv=-3", "gapv", "0"},
    {"bhide=4096", "bhide", "0"},
    {"bhide=4097", "bhide", "1"},
    {"bamps=-1", "bamps", "4095"},
    {"dbid=-1", "dbid", "-1"},
    // flags: any number other than 0 is on
    {"inst=0", "inst", "0"},
    {"inst=7", "inst", "1"},
    {"st_on=-1", "st_on", "1"},
    {"anim=x", "anim", "0"},
    {"bgo=5", "bgo", "1"},
    {"theme_pend=2", "theme_pend", "1"},
    // boon column widths
    {"bcw=010,1,2,3,4,5,6,7,8,9,10,11,400,", "bcw", "10,1,2,3,4,5,6,7,8,9,10,11,400"},
    {"bcw=1,2,3,4,5,6,7,8,9,10,11,12", "bcw", ""},
    {"bcw=1,2,3,4,5,6,7,8,9,10,11,12,13,14", "bcw", ""},
    {"bcw=401,2,3,4,5,6,7,8,9,10,11,12,13", "bcw", ""},
    {"bcw=1, 2,3,4,5,6,7,8,9,10,11,12,13", "bcw", ""},
    {"bcw= 1,2,3,4,5,6,7,8,9,10,11,12,13", "bcw", ""},
    {"bcw=1,2,3,4,5,6,7,8,9,10,11,12,13,,", "bcw", ""},
    {"bcw=99999999999999,2,3,4,5,6,7,8,9,10,11,12,13", "bcw", ""},
    // boon column order
    {"bord=0,1,2,3,4,5,6,7,8,9,10,11", "bord", ""},
    {"bord=1,0,2,3,4,5,6,7,8,9,10,11", "bord", "1,0,2,3,4,5,6,7,8,9,10,11"},
    {"bord=01,0,2,3,4,5,6,7,8,9,10,11", "bord", "1,0,2,3,4,5,6,7,8,9,10,11"},
    {"bord=1,1,2,3,4,5,6,7,8,9,10,11", "bord", ""},
    {"bord=12,0,2,3,4,5,6,7,8,9,10,11", "bord", ""},
    {"bord=1,0,2,3,4,5,6,7,8,9,10", "bord", ""},
    {"bord=1,0,2,3,4,5,6,7,8,9,10,11,", "bord", ""},
    {"bord=1,0,2,3,4,5,6,7,8,9,10,11x", "bord", ""},
    // dock link
    {"dk=2b", "dk", "2b"},
    {"dk=4r", "dk", "4r"},
    {"dk=1b", "dk", ""},
    {"dk=5t", "dk", ""},
    {"dk=1x", "dk", ""},
    {"dk=2bb", "dk", ""},
    {"dk=2", "dk", ""},
    {"w2.dk=2b", "w2.dk", ""},
    {"w2.dk=1t", "w2.dk", "1t"},
    {"w4.dk=4l", "w4.dk", ""},
    // window colour
    {"bgc=#1234", "bgc", ""},
    {"bgc=1234567", "bgc", ""},
    {"bgc=#zzzzzz", "bgc", "#zzzzzz"},
    {"bgc=#12345678", "bgc", ""},
    // texts: cut to the buffer; only the first "=" splits
    {"theme=a=b", "theme", "a=b"},
    {"theme=abcdefghijklmnopqrstuvwxyz", "theme", "abcdefghijklmno"},
    {"theme=", "theme", ""},
    // keys of windows 2 to 4: routed to that window and validated there
    {"w2.x=333", "w2.x", "333"},
    {"w2.x=333", "x", "120"},
    {"w2.w=50", "w2.w", "120"},
    {"w3.tab=nope", "w3.tab", "dmg"},
    {"w4.opacity=0.25", "w4.opacity", "0.25"},
    {"w2.theme=classic", "theme", "details"},
    {"w5.x=1", "x", "120"},
    {"w1.x=1", "x", "120"},
    {"w2x=1", "x", "120"},
    {"W2.x=1", "w2.x", "150"},
    // lines
    {"tfx=0\r\n", "tfx", "0"},
    {"tfx=0\r\r\n\n", "tfx", "0"},
    {"tfx 0\nfsize=12", "tfx", "1"},
    {"tfx 0\nfsize=12", "fsize", "12"},
    {" tfx=0", "tfx", "1"},
    {"tfx =0", "tfx", "1"},
    {"=tfx=0", "tfx", "1"},
    // a line of more than 255 bytes arrives in pieces, each handled as a line of its own
    {k_255_blanks + "tfx=0", "tfx", "0"},
    {"theme=" + std::string(300, 'q') + "\ntfx=0", "theme", "qqqqqqqqqqqqqqq"},
    {"theme=" + std::string(300, 'q') + "\ntfx=0", "tfx", "0"},
};

} // namespace

TEST_F(SettingsValidation, FileValuesAfterReading)
{
    for (const FileCase& c : k_file_cases) {
        read(c.text);
        // The text is cut to 80 characters so that a failing overlong-line row does not flood the
        // output.
        EXPECT_EQ(value_of(c.key), c.expected) << "file: " << c.text.substr(0, 80);
    }
}

// File names count windows from 1 and slots from 0, so w2 is slot 1. The value 7 marks a window as
// used just as 1 does.
TEST_F(SettingsValidation, UsedFlagOfWindowsTwoToFour)
{
    read("w2.used=1\nw3.used=0\nw4.used=7\n");
    EXPECT_TRUE(window_slot_used(1));
    EXPECT_FALSE(window_slot_used(2));
    EXPECT_TRUE(window_slot_used(3));
}

TEST_F(SettingsValidation, WindowOneCeSpreadsOnlyWithoutWindowCeLines)
{
    // No window line mentions ce here, so window 1's value is copied to slots 1 to 3.
    read("ce=1\n");
    EXPECT_EQ(g_settings.ce, 1);
    for (int32_t slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(parked_window_settings(slot)->ce, 1) << slot;
    EXPECT_EQ(g_window_ce_seen, 0) << "cleared after reading";

    // A single window ce line stops the spread for all windows, not just for the one it names:
    // windows 2 and 4 stay at 0 although ce is 1.
    read("ce=1\nw3.ce=1\n");
    EXPECT_EQ(parked_window_settings(1)->ce, 0);
    EXPECT_EQ(parked_window_settings(2)->ce, 1);
    EXPECT_EQ(parked_window_settings(3)->ce, 0);

    // What counts is that a window ce line is present, not its value. If w3.ce=0 were treated as
    // absent, the 1 would reach every slot.
    read("ce=1\nw3.ce=0\n");
    for (int32_t slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(parked_window_settings(slot)->ce, 0) << slot;

    read("ce=0\n");
    for (int32_t slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(parked_window_settings(slot)->ce, 0) << slot;
}

TEST_F(SettingsValidation, WindowKeysWhileAWindowIsSwappedIn)
{
    // Slot 1 is window 2, so the globals now stand for window 2 and the lines for window 3 arrive
    // during a swap.
    g_active_window = 1;
    apply_setting_line("w3.x", "5");
    EXPECT_FLOAT_EQ(parked_window_settings(2)->x, 150.0f) << "ignored while a window is swapped in";
    apply_setting_line("w3.used", "1");
    EXPECT_TRUE(window_slot_used(2)) << "the used flag is never swapped";
    // validate_settings treats the globals as window 2's: its own number is no dock target.
    std::strcpy(g_settings.dk, "2b");
    validate_settings();
    EXPECT_STREQ(g_settings.dk, "");
    // The same text is refused for window 1 in the file table above. Whether a link is valid
    // depends on which window the globals stand for at that moment.
    std::strcpy(g_settings.dk, "1b");
    validate_settings();
    EXPECT_STREQ(g_settings.dk, "1b");
}

TEST_F(SettingsValidation, WindowLineValidatesTheGlobalsToo)
{
    // Applying a window line validates as if that window were swapped in: the globals as well, so an
    // out-of-range option position read before it is repaired at once.
    apply_setting_line("ox", "50000");
    // The checks come after this second call on purpose: they pin the state once the window line
    // has been applied and say nothing about what the ox line leaves on its own.
    apply_setting_line("w2.x", "1");
    EXPECT_FLOAT_EQ(g_settings.ox, -1.0f);
    EXPECT_FLOAT_EQ(g_settings.x, 120.0f) << "window 1's own values are not touched";
}

// Reading a file already drops infinite and not-a-number values, so the repair of such values can
// only be reached by writing the fields directly.
TEST_F(SettingsValidation, ValuesWrittenDirectly)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    g_settings.x = 10;
    // This one infinite value resets the whole rectangle. The valid w=700 becomes 520 instead of
    // staying, and h=30 becomes 520 instead of the minimum 48 that a file with h=20 gets.
    g_settings.y = inf;
    g_settings.w = 700;
    g_settings.h = 30;
    // For the ranged values below, not-a-number ends at the lower bound, as with 0, 0.7 and 1.3,
    // while the infinite wt2 ends at its upper bound of 200000.
    g_settings.opacity = nan;
    g_settings.oscale = nan;
    g_settings.rowh = nan;
    g_settings.wt2 = inf;
    g_settings.ox = nan;
    // A valid half next to a bad one: oy is expected to go to -1 together with ox.
    g_settings.oy = 50;
    validate_settings();
    EXPECT_FLOAT_EQ(g_settings.x, 120.0f);
    EXPECT_FLOAT_EQ(g_settings.y, 160.0f);
    EXPECT_FLOAT_EQ(g_settings.w, 520.0f);
    EXPECT_FLOAT_EQ(g_settings.h, 520.0f);
    EXPECT_FLOAT_EQ(g_settings.opacity, 0.0f);
    EXPECT_FLOAT_EQ(g_settings.oscale, 0.7f);
    EXPECT_FLOAT_EQ(g_settings.rowh, 1.3f);
    EXPECT_FLOAT_EQ(g_settings.wt2, 200000.0f);
    EXPECT_FLOAT_EQ(g_settings.ox, -1.0f);
    EXPECT_FLOAT_EQ(g_settings.oy, -1.0f);

    // A parked window is repaired with its own number for the dock rule.
    WindowSettings& w3 = *parked_window_settings(2);
    // Slot 2 is window 3, so "3t" points at the window itself and is cleared.
    std::strcpy(w3.dk, "3t");
    w3.h = nan;
    validate_window_settings(w3, 2);
    EXPECT_STREQ(w3.dk, "");
    // The repaired position is 120 for this window too, not the 150 that a parked window has after
    // a reset.
    EXPECT_FLOAT_EQ(w3.x, 120.0f);
    EXPECT_FLOAT_EQ(w3.h, 520.0f);
}

TEST_F(SettingsValidation, ColumnOrder)
{
    int32_t order[12];
    std::strcpy(g_settings.bord, "11,10,9,8,7,6,5,4,3,2,1,0");
    // The form with one argument reads g_settings.bord.
    ASSERT_TRUE(parse_column_order(order));
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(order[i], 11 - i);
    // Swapping the ends moves 0 to the front and 11 to the back, so the expected text differs from
    // the stored one in just those two places.
    std::swap(order[0], order[11]);
    format_column_order(order);
    EXPECT_STREQ(g_settings.bord, "0,10,9,8,7,6,5,4,3,2,1,11");

    // Three entries instead of twelve are refused, yet the array is filled with the plain order,
    // so a caller can use it without looking at the result.
    EXPECT_FALSE(parse_column_order("3,1,2", order));
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(order[i], i) << "0..11 after a failure";
    // The plain order 0 to 11 is stored as an empty text, matching the table row where a file
    // listing it reads back empty.
    format_column_order(order);
    EXPECT_STREQ(g_settings.bord, "");

    // "11,10,9" takes 7 characters and the terminator the eighth byte, so nothing of the fourth
    // entry fits.
    char small[8];
    const int32_t reversed[12] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    format_column_order(reversed, small, sizeof small);
    EXPECT_STREQ(small, "11,10,9") << "bounded by the buffer";
}

TEST_F(SettingsValidation, ApplySettingKnowsNoWindowPrefix)
{
    // The prefix is routed by apply_setting_line. Here the whole string is taken as a key, matches
    // nothing and leaves window 2 at its default of 150.
    apply_setting("w2.x", "5");
    EXPECT_FLOAT_EQ(parked_window_settings(1)->x, 150.0f);
    // Nothing is checked right after this call; an unknown key just has to pass without disturbing
    // the calls that follow.
    apply_setting("nonsense", "5");
    apply_setting("x", "44");
    EXPECT_FLOAT_EQ(g_settings.x, 44.0f);
    // 100 lies below the minimum of 120 that the same line in a file is raised to, so an unchanged
    // 100 shows that no validation ran.
    apply_setting("w", "100");
    EXPECT_FLOAT_EQ(g_settings.w, 100.0f) << "apply_setting does not validate";
    EXPECT_EQ(g_settings_dirty, 0) << "nor does it mark the store dirty";
}

// Every ranged setting at both ends of its range and one step outside each, so a range that is
// widened or narrowed by one shows.
TEST_F(SettingsValidation, EveryRangeAtBothEndsAndOneStepOutside)
{
    struct IntRange {
        const char* key;
        int lo, hi;
    };
    const IntRange ints[] = {
        {"bbg", 0, 4},     {"bfg", 0, 4},    {"hl", 0, 2},      {"bcol", 0, 2},    {"sort", 0, 2},
        {"frame", 0, 2},   {"au", 0, 2},     {"fsize", 10, 28}, {"tfx", 0, 2},     {"corner", 0, 3},
        {"rowgap", 0, 20}, {"rt_sep", 0, 3}, {"rt_br", 0, 3},   {"tip_n", 3, 10},  {"crowgap", -1, 20},
        {"fy_n", 0, 3},    {"fy_br", 40, 100}, {"au_a", 0, 100}, {"au_dly", 0, 60}, {"sb_l", 0, 9},
        {"sb_c", 0, 9},    {"sb_r", 0, 9},   {"st_n", 3, 12},   {"st_sz", 24, 72}, {"su_t", 4, 60},
        {"lang", 0, 3},
    };
    for (const IntRange& r : ints) {
        // For fsize this gives 9 to 10, 10 to 10, 28 to 28 and 29 to 28. The step below is 9 and
        // not 0, which fsize accepts as a value of its own.
        const std::pair<int, int> steps[] = {{r.lo - 1, r.lo}, {r.lo, r.lo}, {r.hi, r.hi}, {r.hi + 1, r.hi}};
        for (const auto& [given, kept] : steps) {
            read(std::string(r.key) + "=" + std::to_string(given));
            EXPECT_EQ(value_of(r.key), std::to_string(kept)) << r.key << "=" << given;
        }
    }
    // These flags are on only for numbers above 0, so -1 gives 0. They differ from flags such as
    // st_on, where -1 gives 1.
    const char* const positive_flags[] = {"who", "orient", "pctrel", "sicpos", "pwclick", "gapv", "dwclick", "au_hova"};
    for (const char* key : positive_flags) {
        const std::pair<int, int> steps[] = {{-1, 0}, {0, 0}, {1, 1}, {7, 1}};
        for (const auto& [given, kept] : steps) {
            read(std::string(key) + "=" + std::to_string(given));
            EXPECT_EQ(value_of(key), std::to_string(kept)) << key << "=" << given;
        }
    }
    struct RealRange {
        const char* key;
        double lo, hi;
    };
    const RealRange reals[] = {
        {"opacity", 0, 1}, {"rowh", 1.3, 3},  {"drowh", 1.1, 3},  {"wt0", 0, 200000}, {"wt1", 0, 200000},
        {"wt2", 0, 200000}, {"wup", 0, 10},   {"wdn", 0, 20},     {"wfd", 0, 3},      {"oscale", 0.7, 1.6},
        {"mini_t", 0, 5},  {"cd_sc", 0.8, 3},
    };
    for (const RealRange& r : reals) {
        // The step of 0.05 survives std::to_string, which writes six decimals: opacity is tried
        // with -0.050000 and 1.050000.
        const std::pair<double, double> steps[] = {{r.lo - 0.05, r.lo}, {r.lo, r.lo}, {r.hi, r.hi}, {r.hi + 0.05, r.hi}};
        for (const auto& [given, kept] : steps) {
            read(std::string(r.key) + "=" + std::to_string(given));
            // Compared as numbers because keys are written with different numbers of decimals,
            // such as 1.00 for opacity and 20.0 for wdn. std::stod throws on an empty text, so a
            // key that cannot be written ends the test here.
            EXPECT_NEAR(std::stod(value_of(r.key)), kept, 1e-6) << r.key << "=" << given;
        }
    }
}
