// "fenster.ini": the built-in defaults as written, a full file read and written back unchanged, the line
// order, the migration-free round trip of every kind of value, saves that fail or wait, and a file that
// is there but cannot be read, which no save may replace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/unreadable_file.h"
#include "tests/support/without_file_rights.h"
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Every default of the store, in the file's line order.
const char* const k_defaults_file = R"(visible=1
locked=0
images=1
opacity=0.92
x=120
y=160
w=520
h=520
tab=dmg
metric=dps
scope=boss
bmode=recv
wmode=nm
theme=details
clickthru=1
font=nexus
fnum=same
fhead=same
fsize=0
tfx=1
bar=glanz
corner=0
anim=1
rowh=1.90
numf=voll
extra=beides
col_rank=1
col_spec=1
wt0=15000
wt1=25000
wt2=32000
wup=1.0
wdn=3.0
wfd=0.3
wfx=1
sicon=1
bhide=0
top=0
grp=0
who=0
hl=1
bcol=0
mini=0
orient=0
bamp=1
sort=0
frame=1
inst=1
ce=0
dv=0
drowh=1.45
rowgap=1
rt_tot=1
rt_ps=1
rt_pct=1
rt_sep=0
rt_br=0
pctrel=0
lt_cls=0
rt_cls=0
sicpos=0
tb_time=1
tb_fight=1
bgc=
tip_sk=1
tip_n=5
oscale=1.00
seg_gap=30
trash=1
pwclick=0
crowgap=-1
gapv=0
tblfit=1
dock=1
dockw=1
dk=
dwclick=0
fy_bbf=1
fy_hbf=1
fy_gl=1
fy_n=2
fy_br=100
au=0
au_a=30
au_dly=8
au_hov=1
au_pvp=0
au_map=0
sb=0
sb_l=1
sb_c=4
sb_r=9
st_on=0
st_nm=1
st_n=8
st_sz=40
st_x=-1
st_y=-1
cd_on=0
cd_own=1
cd_ooc=1
cd_sc=1.40
cd_x=-1
cd_y=-1
su_on=0
su_trash=0
su_t=12
su_x=-1
su_y=-1
xlock=0
lang=0
gp_hide=1
map_hide=0
theme_pend=0
clmode=0
dbid=0
au_hova=0
mini_t=0.6
docks=0
bamps=15
bgo=0
bcw=
ox=-1
oy=-1
bord=
bbg=0
bfg=0
bbar=0
)";

// A value other than the default for every setting of window 1 and of windows 2 and 4 (window 3 unused),
// each already in the form the writer produces, in its line order (the windows before "bbar").
const char* const k_full_file = R"(visible=0
locked=1
images=0
opacity=0.50
x=300
y=-40
w=640
h=410
tab=boons
metric=total
scope=phase
bmode=gensq
wmode=cm
theme=fairy
clickthru=0
font=roboto
fnum=mono
fhead=serif
fsize=18
tfx=0
bar=ocean
corner=3
anim=0
rowh=2.25
numf=k
extra=pct
col_rank=0
col_spec=0
wt0=12000
wt1=22000
wt2=42000
wup=2.5
wdn=4.5
wfd=1.5
wfx=0
sicon=0
bhide=5
top=10
grp=1
who=1
hl=2
bcol=1
mini=1
orient=1
bamp=0
sort=2
frame=2
inst=0
ce=1
dv=1
drowh=1.75
rowgap=4
rt_tot=0
rt_ps=0
rt_pct=0
rt_sep=2
rt_br=3
pctrel=1
lt_cls=1
rt_cls=1
sicpos=1
tb_time=0
tb_fight=0
bgc=#1a2b3c
tip_sk=0
tip_n=8
oscale=1.25
seg_gap=60
trash=0
pwclick=1
crowgap=6
gapv=1
tblfit=0
dock=0
dockw=0
dk=2b
dwclick=1
fy_bbf=0
fy_hbf=0
fy_gl=0
fy_n=3
fy_br=70
au=2
au_a=55
au_dly=20
au_hov=0
au_pvp=1
au_map=1
sb=1
sb_l=3
sb_c=7
sb_r=0
st_on=1
st_nm=0
st_n=12
st_sz=64
st_x=800
st_y=600
cd_on=1
cd_own=0
cd_ooc=0
cd_sc=2.10
cd_x=50
cd_y=75
su_on=1
su_trash=1
su_t=30
su_x=1000
su_y=200
xlock=1
lang=3
gp_hide=0
map_hide=1
theme_pend=1
clmode=2
dbid=-1
au_hova=1
mini_t=2.5
docks=1
bamps=4095
bgo=1
bcw=90,40,40,40,40,40,40,40,40,40,40,40,40
ox=400
oy=300
bord=11,10,9,8,7,6,5,4,3,2,1,0
bbg=3
bfg=4
w2.used=1
w2.visible=0
w2.locked=1
w2.clickthru=0
w2.opacity=0.75
w2.x=10
w2.y=20
w2.w=300
w2.h=200
w2.tab=deaths
w2.metric=pct
w2.scope=all
w2.bmode=gen
w2.wmode=cm
w2.bhide=3
w2.top=5
w2.grp=1
w2.who=1
w2.hl=0
w2.bcol=2
w2.mini=1
w2.orient=1
w2.sort=1
w2.frame=0
w2.dk=1r
w2.au=1
w2.ce=1
w2.bamps=0
w2.bgo=1
w2.bcw=1,2,3,4,5,6,7,8,9,10,11,12,400
w2.bord=1,0,2,3,4,5,6,7,8,9,10,11
w2.bbg=1
w2.bfg=2
w2.bbar=1
w4.used=1
w4.visible=0
w4.locked=1
w4.clickthru=0
w4.opacity=0.10
w4.x=-200
w4.y=900
w4.w=1200
w4.h=48
w4.tab=compact
w4.metric=total
w4.scope=phase
w4.bmode=gensq
w4.wmode=cm
w4.bhide=4095
w4.top=10
w4.grp=1
w4.who=1
w4.hl=2
w4.bcol=1
w4.mini=1
w4.orient=1
w4.sort=2
w4.frame=2
w4.dk=3l
w4.au=2
w4.ce=1
w4.bamps=1
w4.bgo=1
w4.bcw=0,0,0,0,0,0,0,0,0,0,0,0,0
w4.bord=0,1,2,3,4,5,6,7,8,9,11,10
w4.bbg=4
w4.bfg=1
w4.bbar=1
bbar=1
)";

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Line by line, so that a difference names the setting.
void expect_same_lines(const std::string& got, const std::string& expected)
{
    const std::vector<std::string> a = lines_of(got), b = lines_of(expected);
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        EXPECT_EQ(a[i], b[i]) << "line " << i + 1;
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(!got.empty() && got.back() == '\n');
}

std::string file_text(const std::string& path)
{
    std::string text;
    platform::read_file(path, text);
    return text;
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::install_manual_clock(1'000'000);
        g_active_window = 0;
        reset_settings_to_defaults();
        path = dir.file("fenster.ini");
        g_settings_path = path;
    }
    void TearDown() override
    {
        g_active_window = 0;
        g_settings_path.clear();
        reset_settings_to_defaults();
        platform::remove_manual_clock();
    }
    std::string formatted()
    {
        std::string out;
        format_settings_file(out);
        return out;
    }
    ScratchDir dir;
    std::string path;
};

} // namespace

TEST_F(SettingsFile, DefaultsAreWrittenAsTheTableSays)
{
    expect_same_lines(formatted(), k_defaults_file); // 128 lines, none for the unused windows 2 to 4
    set_window_slot_used(3, true);
    const std::vector<std::string> lines = lines_of(formatted());
    ASSERT_EQ(lines.size(), 128u + 34u);
    EXPECT_EQ(lines[127], "w4.used=1");
    EXPECT_EQ(lines[161], "bbar=0") << "the last key closes the file";
    // A fresh window 2 to 4 has its own place and size; everything else as window 1.
    const std::vector<std::string> window_defaults = {
        "visible=1", "locked=0", "clickthru=1", "opacity=0.92", "x=150", "y=190", "w=420", "h=360",
        "tab=dmg", "metric=dps", "scope=boss", "bmode=recv", "wmode=nm", "bhide=0", "top=0", "grp=0",
        "who=0", "hl=1", "bcol=0", "mini=0", "orient=0", "sort=0", "frame=1", "dk=", "au=0", "ce=0",
        "bamps=15", "bgo=0", "bcw=", "bord=", "bbg=0", "bfg=0", "bbar=0"};
    for (size_t i = 0; i < window_defaults.size(); ++i)
        EXPECT_EQ(lines[128 + i], "w4." + window_defaults[i]);
}

TEST_F(SettingsFile, FullFileRoundTripsUnchanged)
{
    ASSERT_TRUE(platform::write_file_replace(path, k_full_file));
    ASSERT_TRUE(read_settings_file(path));
    ASSERT_TRUE(save_settings_file());
    expect_same_lines(file_text(path), k_full_file); // byte for byte: lines keep any CR

    // The fixture really changes every value: no line of it equals the default's line.
    const std::vector<std::string> full = lines_of(k_full_file);
    reset_settings_to_defaults();
    set_window_slot_used(1, true);
    set_window_slot_used(3, true);
    const std::vector<std::string> defaults = lines_of(formatted());
    ASSERT_EQ(full.size(), defaults.size());
    for (size_t i = 0; i < full.size(); ++i) {
        if (full[i].find(".used=") == std::string::npos) {
            EXPECT_NE(full[i], defaults[i]) << "line " << i << " is a default";
        }
    }

    // And the values arrive typed where they belong.
    ASSERT_TRUE(read_settings_file(path));
    EXPECT_FLOAT_EQ(g_settings.opacity, 0.5f);
    EXPECT_EQ(g_settings.inst.load(), 0);
    EXPECT_EQ(g_settings.st_on.load(), 1);
    EXPECT_EQ(g_settings.dbid, -1);
    EXPECT_STREQ(g_settings.bord, "11,10,9,8,7,6,5,4,3,2,1,0");
    EXPECT_TRUE(window_slot_used(1));
    EXPECT_FALSE(window_slot_used(2));
    EXPECT_TRUE(window_slot_used(3));
    EXPECT_FLOAT_EQ(parked_window_settings(1)->x, 10.0f);
    EXPECT_STREQ(parked_window_settings(1)->tab, "deaths");
    EXPECT_STREQ(parked_window_settings(3)->dk, "3l");
    EXPECT_EQ(parked_window_settings(2)->ce, 0) << "windows 2 and 4 had ce lines: window 3 keeps its own";
}

// A cut file (empty, cut inside a line or just after one) is no other client's work: the next save
// writes this client's settings whole, none taken as removed, whether it last read the file or
// wrote it. A cut at every line end (a file of whole lines, the windows' too, the last key's line
// only missing), and inside lines.
TEST_F(SettingsFile, ACutFileIsWrittenWhole)
{
    const std::string whole(k_full_file);
    ASSERT_TRUE(platform::write_file_replace(path, whole));
    ASSERT_TRUE(read_settings_file(path));
    const std::string ours = formatted();
    std::vector<size_t> cuts = {0, whole.size() - 1};
    size_t line = 0;
    for (size_t at = 0; at < whole.size(); ++at)
        if (whole[at] == '\n') {
            if (line++ % 8 == 0)
                cuts.push_back(at - 3); // inside the line's value (or its key)
            if (at + 1 < whole.size())
                cuts.push_back(at + 1);
        }
    for (size_t k = 0; k < cuts.size(); ++k) {
        const size_t cut = cuts[k];
        SCOPED_TRACE("cut at byte " + std::to_string(cut) + (cut > 0 && whole[cut - 1] == '\n' ? ", a line end" : ""));
        // By turns: the file last read by us, or last written by the save of the cut before.
        SCOPED_TRACE(k % 2 == 0 ? "after our read" : "after our save");
        if (k % 2 == 0) {
            ASSERT_TRUE(platform::write_file_replace(path, whole));
            ASSERT_TRUE(read_settings_file(path));
        }
        ASSERT_TRUE(platform::write_file_replace(path, whole.substr(0, cut)));
        ASSERT_TRUE(save_settings_file());
        const std::string saved = file_text(path);
        expect_same_lines(saved, ours);
        if (saved != ours)
            return; // one cut's lines tell it; the rest would repeat them
    }
}

// A file in an older line order (the windows after "bbar") or edited by hand, so that another key
// ends it, still loads whole, and its save writes every setting in the line order again.
TEST_F(SettingsFile, AFileInAnotherOrderLoadsWhole)
{
    std::string older(k_full_file);
    older.erase(older.size() - std::strlen("bbar=1\n"));
    older.insert(older.find("w2.used=1\n"), "bbar=1\n");
    ASSERT_TRUE(platform::write_file_replace(path, older));
    ASSERT_TRUE(read_settings_file(path));
    expect_same_lines(formatted(), k_full_file);
    ASSERT_TRUE(save_settings_file());
    expect_same_lines(file_text(path), k_full_file);
}

// A text value of control bytes (a Ctrl-Z that a pasted profile once brought in, a DEL) is refused,
// and every line after it still counts, with CR LF and LF line ends alike: read as text, the Windows
// C runtime would end the file at the Ctrl-Z and the next save would write defaults for the rest.
TEST_F(SettingsFile, AControlByteLosesNoLaterLine)
{
    const std::string text = "theme=classic\r\nfont=\x1a\r\nfnum=\x1a" "fira\nbar=fl\x7f" "ach\nlang=2\r\n"
                             "rowgap=3\nbgc=\x01\r\nw2.used=1\r\nw2.tab=boons\nw2.x=10\r\n";
    ASSERT_TRUE(platform::write_file_replace(path, text));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "the file as given" : "as saved and read again");
        reset_settings_to_defaults();
        ASSERT_TRUE(read_settings_file(path));
        EXPECT_STREQ(g_settings.theme, "classic");
        EXPECT_STREQ(g_settings.font, "nexus") << "the Ctrl-Z value is refused";
        EXPECT_STREQ(g_settings.fnum, "same");
        EXPECT_STREQ(g_settings.bar, "glanz");
        EXPECT_STREQ(g_settings.bgc, "");
        EXPECT_EQ(g_settings.lang, 2) << "the lines after the Ctrl-Z were lost";
        EXPECT_EQ(g_settings.rowgap, 3);
        EXPECT_TRUE(window_slot_used(1));
        EXPECT_STREQ(parked_window_settings(1)->tab, "boons");
        EXPECT_FLOAT_EQ(parked_window_settings(1)->x, 10.0f);
        ASSERT_TRUE(save_settings_file());
        EXPECT_EQ(file_text(path).find_first_of(std::string("\x1a\x7f\x01\r", 4)), std::string::npos);
    }
}

TEST_F(SettingsFile, FloatsAreRoundedToTheirFormat)
{
    ASSERT_TRUE(platform::write_file_replace(path, "opacity=0.456\nx=12.6\nwup=2.25\nrowh=2.004\nwt0=1234.5\n"));
    ASSERT_TRUE(read_settings_file(path));
    std::string text = formatted();
    EXPECT_NE(text.find("\nopacity=0.46\n"), std::string::npos);
    EXPECT_NE(text.find("\nx=13\n"), std::string::npos);
    EXPECT_NE(text.find("\nwup=2.2\n"), std::string::npos) << "2.25 is exactly halfway: to even";
    EXPECT_NE(text.find("\nrowh=2.00\n"), std::string::npos);
    EXPECT_NE(text.find("\nwt0=1234\n"), std::string::npos);
}

TEST_F(SettingsFile, MissingFileChangesNothing)
{
    g_settings.tfx = 0;
    EXPECT_FALSE(read_settings_file(dir.file("nothing.ini")));
    EXPECT_EQ(g_settings.tfx, 0);
}

TEST_F(SettingsFile, SaveNeedsAPathAndNoWindowSwappedIn)
{
    mark_settings_dirty();
    g_settings_path.clear();
    EXPECT_FALSE(save_settings_file());
    EXPECT_EQ(g_settings_dirty, 1);
    g_settings_path = path;
    g_active_window = 2;
    EXPECT_FALSE(save_settings_file()) << "the globals hold window 3's values";
    EXPECT_FALSE(platform::stat_file(path).exists);
    g_active_window = 0;
    EXPECT_TRUE(save_settings_file());
    EXPECT_EQ(g_settings_dirty, 0);
}

TEST_F(SettingsFile, FailedSaveLeavesThePreviousFileWhole)
{
    ASSERT_TRUE(save_settings_file());
    const std::string before = file_text(path);
    g_settings.tfx = 0;
    mark_settings_dirty();
    // The replacement is written beside the file first; a folder in its place makes that write fail.
    ASSERT_TRUE(platform::create_directory(platform::next_temporary_path(path, ".tmp")));
    EXPECT_FALSE(save_settings_file());
    EXPECT_EQ(file_text(path), before);
    EXPECT_EQ(g_settings_dirty, 1) << "a failed save keeps the change pending";
}

TEST_F(SettingsFile, AutosaveWaitsForAQuietSpell)
{
    platform::ManualClock& clock = platform::manual_clock();
    mark_settings_dirty();
    const uint64_t changed = clock.now();
    EXPECT_FALSE(autosave_settings_if_due(changed + 1500));
    EXPECT_FALSE(platform::stat_file(path).exists);
    g_active_window = 1;
    EXPECT_FALSE(autosave_settings_if_due(changed + 1501)) << "never with a window swapped in";
    g_active_window = 0;
    EXPECT_TRUE(autosave_settings_if_due(changed + 1501));
    EXPECT_TRUE(platform::stat_file(path).exists);
    EXPECT_EQ(g_settings_dirty, 0);
    EXPECT_FALSE(autosave_settings_if_due(changed + 5000)) << "nothing to save";

    // The load-time migration marks dirty without a time: the first frame saves.
    g_settings_dirty = 1;
    g_settings_dirty_time = 0;
    EXPECT_TRUE(autosave_settings_if_due(clock.now()));
}

TEST_F(SettingsFile, FailingAutosaveRetriesOncePerSecond)
{
    const std::string blocker = platform::next_temporary_path(path, ".tmp");
    ASSERT_TRUE(platform::create_directory(blocker));
    mark_settings_dirty();
    const uint64_t t = platform::manual_clock().now() + 2000;
    EXPECT_FALSE(autosave_settings_if_due(t));
    ASSERT_TRUE(std::filesystem::remove(blocker));
    EXPECT_FALSE(autosave_settings_if_due(t + 16));
    EXPECT_FALSE(autosave_settings_if_due(t + 999));
    EXPECT_FALSE(platform::stat_file(path).exists) << "no try within the second";
    EXPECT_TRUE(autosave_settings_if_due(t + 1000));
    EXPECT_TRUE(platform::stat_file(path).exists);
}

// A file that is there but cannot be read at load holds the user's settings, the store only the
// defaults: no save of that load replaces it, the toast says so once a change, the change stays in
// memory. Real ways a file cannot be read: a folder or a link to one in its place, a file held open
// without sharing (Windows), a file without read permission (that fails to open; for root too).
TEST_F(SettingsFile, UnreadableFileIsNeverWrittenOver)
{
    const std::string user_text = "tfx=0\nbar=flach\ntheme=classic\ndv=1\n";
    enum class Way { folder, link_to_folder, held_open, no_permission, too_large };
    std::vector<Way> ways = {Way::folder, Way::too_large};
    // A file past the read's bound was not written by the add-on: its settings past the bound are not
    // read, and it is never written over.
    const std::string too_large_text = std::string(k_settings_file_max, '#') + "\n" + user_text;
#ifdef _WIN32
    ways.push_back(Way::held_open);
#else
    ways.push_back(Way::link_to_folder);
    ways.push_back(Way::no_permission);
    std::unique_ptr<UnreadableFile> no_permission;
    std::string no_permission_missing;
#endif
    for (Way way : ways) {
        SCOPED_TRACE(static_cast<int>(way));
        reset_settings_to_defaults();
        reset_toast();
        FILE* held = nullptr;
        const std::string folder = dir.file("elsewhere");
        switch (way) {
        case Way::folder:
            ASSERT_TRUE(platform::create_directory(path));
            break;
        case Way::link_to_folder:
#ifndef _WIN32
            ASSERT_TRUE(platform::create_directory(folder));
            ASSERT_EQ(symlink(folder.c_str(), path.c_str()), 0);
#endif
            break;
        case Way::held_open:
            ASSERT_TRUE(platform::write_file_replace(path, user_text));
            held = platform::open_file_unshared(path, "rb");
            ASSERT_NE(held, nullptr);
            break;
        case Way::too_large:
            ASSERT_TRUE(platform::write_file_replace(path, too_large_text));
            break;
        case Way::no_permission:
#ifndef _WIN32
            no_permission = std::make_unique<UnreadableFile>(path, user_text);
            if (!no_permission->unreadable()) {
                no_permission_missing = no_permission->why();
                no_permission.reset();
                std::filesystem::remove(path);
                continue;
            }
#endif
            break;
        }
        EXPECT_FALSE(read_settings_file(path));
        EXPECT_EQ(g_settings_file_state, SettingsFileState::unreadable);
        EXPECT_EQ(g_settings.tfx, 1) << "the defaults stand";
        if (held) {
            std::fclose(held); // the scanner lets go; the file is readable again, but this load never read it
            held = nullptr;
        }
        g_settings.tfx = 2;
        mark_settings_dirty();
        const uint64_t t = platform::manual_clock().now() + 2000;
        EXPECT_FALSE(save_settings_file());
        EXPECT_FALSE(autosave_settings_if_due(t));
        EXPECT_EQ(g_toast_text, translate(k_settings_not_saved_text));
        reset_toast();
        EXPECT_FALSE(autosave_settings_if_due(t + 1000));
        EXPECT_EQ(g_toast_text, "") << "once a change, not once a second";
        platform::manual_clock().advance(3000);
        mark_settings_dirty();
        EXPECT_FALSE(autosave_settings_if_due(t + 5000));
        EXPECT_EQ(g_toast_text, translate(k_settings_not_saved_text)) << "a new change is told again";
        EXPECT_EQ(g_settings.tfx, 2) << "kept in memory";
        EXPECT_EQ(g_settings_dirty, 1);

        const platform::FileInfo info = platform::stat_file(path);
        switch (way) {
        case Way::folder:
            EXPECT_TRUE(info.is_directory);
            std::filesystem::remove(path);
            break;
        case Way::link_to_folder:
            EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the link was replaced";
            std::filesystem::remove(path);
            std::filesystem::remove(folder);
            break;
        case Way::held_open:
        case Way::no_permission:
#ifndef _WIN32
            no_permission.reset();
#endif
            EXPECT_EQ(file_text(path), user_text) << "the user's file was written over";
            std::filesystem::remove(path);
            break;
        case Way::too_large:
            EXPECT_TRUE(file_text(path) == too_large_text) << "the user's file was written over";
            std::filesystem::remove(path);
            break;
        }
    }
    // The next load that reads it (or finds none) saves again.
    EXPECT_FALSE(read_settings_file(path));
    EXPECT_EQ(g_settings_file_state, SettingsFileState::missing);
    EXPECT_TRUE(save_settings_file());
    ASSERT_TRUE(read_settings_file(path));
    EXPECT_EQ(g_settings_file_state, SettingsFileState::read);
    EXPECT_TRUE(save_settings_file());
#ifndef _WIN32
    if (!no_permission_missing.empty())
        GTEST_SKIP() << "the file without read permission was not tried: " << no_permission_missing;
#endif
}

// A "fenster.ini" the user made read-only to pin a layout: it is read, never replaced, and the toast
// says once a change that the change is not saved. Writable again, the next autosave saves it.
TEST_F(SettingsFile, ReadOnlyFileIsKeptAndToldOnce)
{
    const std::string pinned = "tfx=0\ntheme=classic\ndv=1\n";
    ASSERT_TRUE(platform::write_file_replace(path, pinned));
    namespace fs = std::filesystem;
    const fs::perms all_read = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(path, all_read);
    ASSERT_TRUE(read_settings_file(path));
    EXPECT_EQ(g_settings_file_state, SettingsFileState::read);
    reset_toast();
    g_settings.tfx = 2;
    mark_settings_dirty();
    const uint64_t t = platform::manual_clock().now() + 2000;
    EXPECT_FALSE(autosave_settings_if_due(t));
    EXPECT_EQ(file_text(path), pinned);
    EXPECT_EQ(g_toast_text, translate(k_settings_not_written_text));
    reset_toast();
    EXPECT_FALSE(autosave_settings_if_due(t + 1000));
    EXPECT_EQ(g_toast_text, "") << "once a change, not once a second";
    EXPECT_EQ(g_settings_dirty, 1);
    EXPECT_EQ(file_text(path), pinned);
    fs::permissions(path, all_read | fs::perms::owner_write);
    EXPECT_TRUE(autosave_settings_if_due(t + 2000));
    ASSERT_TRUE(read_settings_file(path));
    EXPECT_EQ(g_settings.tfx, 2);
}

// A "fenster.ini" that is a link into a synced folder: the save writes the linked file and the link
// stays a link, so the next load reads what was saved.
TEST_F(SettingsFile, LinkedFileIsSavedWhereItLives)
{
    namespace fs = std::filesystem;
    const std::string synced = dir.file("synced");
    ASSERT_TRUE(platform::create_directory(synced));
    const std::string target = platform::join_path(synced, "fenster.ini");
    ASSERT_TRUE(platform::write_file_replace(target, "tfx=0\ndv=1\n"));
    std::error_code ec;
    fs::create_symlink(target, path, ec);
    if (ec)
        GTEST_SKIP() << "no symbolic links here: " << ec.message();
    ASSERT_TRUE(read_settings_file(path));
    EXPECT_EQ(g_settings.tfx, 0);
    g_settings.tfx = 2;
    mark_settings_dirty();
    EXPECT_TRUE(autosave_settings_if_due(platform::manual_clock().now() + 2000));
    EXPECT_TRUE(fs::is_symlink(path)) << "the link became a plain file";
    reset_settings_to_defaults();
    ASSERT_TRUE(read_settings_file(target));
    EXPECT_EQ(g_settings.tfx, 2) << "the linked file kept the old settings";
}

#ifndef _WIN32
// An add-on folder that takes no new file (a game folder under a protected path) with a "fenster.ini"
// the add-on may write: every save lands, written in place. Without a file there even that cannot be,
// and the toast says so once a change.
TEST_F(SettingsFile, FolderWithoutRoomSavesInPlaceOrSaysSo)
{
    ASSERT_TRUE(save_settings_file());
    const std::string folder = dir.path;
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    struct Restore {
        std::string at;
        ~Restore() { chmod(at.c_str(), 0755); }
    } restore{folder};
    WithoutFileRights plain;
    if (!plain.active())
        GTEST_SKIP() << plain.why();
    reset_toast();
    g_settings.tfx = 0;
    mark_settings_dirty();
    const uint64_t t = platform::manual_clock().now() + 2000;
    EXPECT_TRUE(autosave_settings_if_due(t));
    EXPECT_EQ(g_toast_text, "");
    EXPECT_NE(file_text(path).find("\ntfx=0\n"), std::string::npos);

    g_settings_path = platform::join_path(folder, "neu.ini"); // no file of that name to write in place
    platform::manual_clock().advance(3000);
    mark_settings_dirty();
    const uint64_t u = platform::manual_clock().now() + 2000;
    EXPECT_FALSE(autosave_settings_if_due(u));
    EXPECT_EQ(g_toast_text, translate(k_settings_not_written_text));
    reset_toast();
    EXPECT_FALSE(autosave_settings_if_due(u + 1000));
    EXPECT_EQ(g_toast_text, "") << "once a change";
    EXPECT_EQ(g_settings_dirty, 1);
}
#endif
