// The companion's design file: the key table, line pieces, the frame's check with its 2 s cadence,
// the design adoption, removal of the file and the stage pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/settings.h"
#include "platform/files.h"
#include "services/design_file.h"
#include "tests/support/fixtures.h"

namespace {

struct Read {
    DesignRecord record;
    SpecLabelMap specs;
    BuffSlotMap slots;
};

Read read_text(std::string_view text)
{
    Read r;
    read_design_text(text, r.record, r.specs, r.slots);
    return r;
}

} // namespace

TEST(DesignFileKeys, ValuesAsTheReaderTakesThem)
{
    const Read r = read_text(
        "# comment=1\n"
        "theme=classic\r\n"
        "lang=en\n"
        "t0=1000.5\nt1=abc\nt2=inf\n"
        "effects=0\n"
        "focus=30\n"
        "designs=details,fairy\n"
        "up_ms=250\ndown_ms=nan\nfade_ms=-5\n"
        "img2=C:\\pics\\a=b.png\n"
        "label.Schaden=Damage \xE2\x80\x93 all\n"
        "spec.40=\xE2\x80\x9C" "Chrono\xE2\x80\x9D\nspec.x=none\n"
        "cons=123:0,456:1,789:2,0:1,abc,999:0\n"
        " theme=fairy\nTheme=fairy\nnoequals\n\n");
    const DesignRecord& d = r.record;
    EXPECT_EQ(d.theme, "classic");
    EXPECT_EQ(d.lang, "en");
    EXPECT_DOUBLE_EQ(d.thresholds[0], 1000.5);
    EXPECT_DOUBLE_EQ(d.thresholds[1], 0.0);
    EXPECT_DOUBLE_EQ(d.thresholds[2], 0.0) << "not finite reads 0";
    EXPECT_EQ(d.effects, 0);
    EXPECT_EQ(d.focus, (std::array<int32_t, 3>{30, 50, 50}));
    EXPECT_EQ(d.fairy_allowed, 1);
    EXPECT_DOUBLE_EQ(d.up_ms, 250);
    EXPECT_DOUBLE_EQ(d.down_ms, 0);
    EXPECT_DOUBLE_EQ(d.fade_ms, -5);
    EXPECT_EQ(d.stage_pictures[1], "C:\\pics\\a=b.png");
    ASSERT_EQ(d.labels.size(), 1u);
    EXPECT_EQ(d.labels.at("Schaden"), "Damage - all");
    EXPECT_EQ(r.specs, (SpecLabelMap{{0, "none"}, {40, "\"Chrono\""}}));
    EXPECT_EQ(r.slots, (BuffSlotMap{{123, 0}, {456, 1}})) << "stops at the letters";
}

TEST(DesignFileKeys, EdgeValues)
{
    struct Case {
        const char* text;
        std::array<int32_t, 3> focus;
        BuffSlotMap slots;
        const char* theme;
    };
    const Case cases[] = {
        {"focus=1,2,3\n", {1, 2, 3}, {}, ""},
        {"focus=1,,3\n", {1, 50, 50}, {}, ""},
        {"focus= -7,8\n", {-7, 8, 50}, {}, ""},
        {"cons=5,6:1\n", {50, 50, 50}, {{6, 1}}, ""},
        {"cons=5:1xyz,6:0\n", {50, 50, 50}, {{5, 1}, {6, 0}}, ""},
        {"cons=5:1;6:0\n", {50, 50, 50}, {{5, 1}}, ""},
        {"theme=#classic\n", {50, 50, 50}, {}, "#classic"},
        {"theme=a\ntheme=b\n", {50, 50, 50}, {}, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Read r = read_text(c.text);
        EXPECT_EQ(r.record.focus, c.focus);
        EXPECT_EQ(r.slots, c.slots);
        EXPECT_EQ(r.record.theme, c.theme);
    }
}

TEST(DesignFileKeys, LongLinesAreReadInPieces)
{
    // 16383 bytes of one line, then its rest as a line of its own: here a key of its own.
    std::string text = "lang=" + std::string(16383 - 5, 'x') + "theme=classic\n";
    const Read r = read_text(text);
    EXPECT_EQ(r.record.lang.size(), 16383u - 5u);
    EXPECT_EQ(r.record.theme, "classic");
}

namespace {

void set_roaming_folder(const std::string& path)
{
#ifdef _WIN32
    _putenv_s("APPDATA", path.c_str());
#else
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
#endif
}

SpecLabelMap g_seen_specs;
BuffSlotMap g_seen_slots;
int g_publishes = 0;

class DesignFileCheck : public LoadedAddon {
protected:
    DesignMapSink saved_sink;
    std::string designs;
    void SetUp() override
    {
        LoadedAddon::SetUp();
        set_roaming_folder(dir.path);
        designs = platform::join_path(platform::join_path(dir.file("QEL Dravenloom"), "designs"), "zevuzizuvo");
        ASSERT_TRUE(platform::create_directory(dir.file("QEL Dravenloom")));
        ASSERT_TRUE(platform::create_directory(platform::join_path(dir.file("QEL Dravenloom"), "designs")));
        ASSERT_TRUE(platform::create_directory(designs));
        g_publishes = 0;
        saved_sink = g_design_map_sink;
        g_design_map_sink.custom_names = [](const SpecLabelMap& m) { g_seen_specs = m; ++g_publishes; };
        g_design_map_sink.buff_slots = [](const BuffSlotMap& m) { g_seen_slots = m; };
        load();
    }
    void TearDown() override
    {
        g_design_map_sink = saved_sink;
        LoadedAddon::TearDown();
    }
    void write_file(const std::string& text, uint64_t now)
    {
        replace_file(text);
        check(now);
    }
    void replace_file(const std::string& text)
    {
        const std::string path = platform::join_path(designs, "addon.ini");
        ASSERT_TRUE(platform::write_file_replace(path, text));
        // The write time has whole seconds, and may equal the last one: make the check see a new file.
        g_design_file.file_time = platform::stat_file(path).write_unix_seconds + 1;
    }
    // A check that is due, then the frames' checks until its read is taken over.
    static void check(uint64_t now)
    {
        g_design_file_check_ms = 0;
        check_design_file(now);
        finish_read(now);
    }
    static void finish_read(uint64_t now)
    {
        for (int i = 0; i < 10'000 && design_file_read_pending(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            check_design_file(now);
        }
        ASSERT_FALSE(design_file_read_pending());
    }
};

} // namespace

TEST_F(DesignFileCheck, CadenceAdoptionAndRemoval)
{
    write_file("theme=classic\ncons=7:1\nspec.5=Name\n", 10'000);
    EXPECT_EQ(g_design_file.loaded, 1);
    EXPECT_STREQ(g_settings.theme, "classic");
    EXPECT_EQ(g_seen_slots, (BuffSlotMap{{7, 1}}));
    EXPECT_EQ(g_seen_specs, (SpecLabelMap{{5, "Name"}}));

    // The user picks another design: the unchanged file does not take it back.
    std::strcpy(g_settings.theme, "details");
    g_design_file.file_time += 1; // reread as if it changed, same theme
    check(20'000);
    EXPECT_STREQ(g_settings.theme, "details");
    // Within 2 s of a check nothing is looked at.
    const int publishes = g_publishes;
    g_design_file.file_time += 1;
    check_design_file(21'999);
    EXPECT_EQ(g_publishes, publishes);
    check_design_file(22'000);
    finish_read(22'000);
    EXPECT_EQ(g_publishes, publishes + 1);

    // "fairy" stays when the file does not offer it; the theme is remembered anyway.
    std::strcpy(g_settings.theme, "fairy");
    write_file("theme=zevuzizuvo\n", 30'000);
    EXPECT_STREQ(g_settings.theme, "fairy");
    EXPECT_EQ(g_adopted_file_theme, "zevuzizuvo");
    // With a pending design nothing is taken or remembered.
    g_settings.theme_pend = 1;
    write_file("theme=details\ndesigns=fairy\n", 40'000);
    EXPECT_STREQ(g_settings.theme, "fairy");
    EXPECT_EQ(g_adopted_file_theme, "zevuzizuvo");
    g_settings.theme_pend = 0;

    // Removing the file brings the defaults back and empties the engine's tables.
    ASSERT_TRUE(platform::delete_file(platform::join_path(designs, "addon.ini")));
    check(50'000);
    EXPECT_EQ(g_design_file.loaded, 0);
    EXPECT_TRUE(g_seen_slots.empty());
    EXPECT_TRUE(g_seen_specs.empty());
}

// One beyond the size bound is not read at all and leaves the values of the last file; one within it
// is read whole.
TEST_F(DesignFileCheck, FileSizeBound)
{
    const std::string filler = "label.X=" + std::string(1000, 'y') + "\n";
    const auto file_of = [&](const std::string& head, size_t size) {
        std::string text = head;
        while (text.size() + filler.size() <= size)
            text += filler;
        text.resize(size, '#');
        return text;
    };
    write_file(file_of("lang=de\n", k_design_file_max), 10'000);
    EXPECT_EQ(g_design_file.lang, "de") << "a file of exactly the bound is read";
    write_file(file_of("lang=fr\n", k_design_file_max + 1), 20'000);
    EXPECT_EQ(g_design_file.loaded, 1);
    EXPECT_EQ(g_design_file.lang, "de") << "one byte more: not read, the values stay";
    EXPECT_FALSE(design_file_read_pending());
}

// The file is read beside the frames: the check that finds it changed starts the read and returns
// with everything as it was; a later frame's check takes the finished record over whole.
TEST_F(DesignFileCheck, ReadBesideTheFrames)
{
    std::string big = "lang=en\ntheme=classic\ncons=7:1\n";
    for (int i = 0; big.size() < k_design_file_max - 64; ++i)
        big += "label.Quelle " + std::to_string(i % 4096) + "=Text " + std::to_string(i) + "\n";
    ASSERT_TRUE(platform::write_file_replace(platform::join_path(designs, "addon.ini"), big));
    g_design_file_check_ms = 0;
    check_design_file(10'000);
    EXPECT_TRUE(design_file_read_pending());
    EXPECT_EQ(g_design_file.loaded, 0) << "the defaults show until the read is taken over";
    EXPECT_EQ(g_publishes, 0);
    EXPECT_STREQ(g_settings.theme, "details");
    finish_read(10'000);
    EXPECT_EQ(g_design_file.loaded, 1);
    EXPECT_EQ(g_design_file.lang, "en");
    EXPECT_EQ(g_design_file.labels.size(), 4096u);
    ASSERT_NE(g_design_file.shared_labels, nullptr);
    EXPECT_EQ(*g_design_file.shared_labels, g_design_file.labels);
    EXPECT_EQ(g_seen_slots, (BuffSlotMap{{7, 1}}));
    EXPECT_STREQ(g_settings.theme, "classic");

    // A changed file: the old record stays whole until the new one is taken over.
    replace_file("lang=de\n");
    g_design_file_check_ms = 0;
    check_design_file(20'000);
    EXPECT_EQ(g_design_file.lang, "en");
    EXPECT_EQ(g_design_file.labels.size(), 4096u);
    finish_read(20'000);
    EXPECT_EQ(g_design_file.lang, "de");
    EXPECT_TRUE(g_design_file.labels.empty());
    EXPECT_EQ(g_design_file.shared_labels, nullptr);
}

// A read that is held open (the file a pipe whose writer has not written yet) leaves the frame's
// check free: it returns with the read still pending, and a later check takes the record over once
// the writer has written. A read on the frame would wait for the writer, which writes after 2 s.
TEST_F(DesignFileCheck, HeldReadLeavesTheFrameFree)
{
#ifdef _WIN32
    GTEST_SKIP() << "no pipe in the file system here";
#else
    const std::string path = platform::join_path(designs, "addon.ini");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::atomic<bool> release{false}, written{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        written = true;
        if (FILE* f = std::fopen(path.c_str(), "wb")) { // waits for the reader
            std::fputs("lang=en\n", f);
            std::fclose(f);
        }
    });
    g_design_file_check_ms = 0;
    check_design_file(10'000);
    const bool returned_first = !written;
    EXPECT_TRUE(returned_first) << "the check waited for the file's writer";
    EXPECT_TRUE(design_file_read_pending());
    EXPECT_EQ(g_design_file.loaded, 0);
    check_design_file(10'001); // a frame while the read is held
    EXPECT_TRUE(design_file_read_pending());
    release = true;
    writer.join();
    finish_read(10'002);
    EXPECT_EQ(g_design_file.lang, "en");
    EXPECT_TRUE(platform::delete_file(path));
#endif
}

// Bytes that are no design file still make a loaded record of defaults; a folder in the file's place
// is no file; neither leaves a read behind.
TEST_F(DesignFileCheck, FilesThatAreNoDesign)
{
    const std::string file = platform::join_path(designs, "addon.ini");
    static const char k_junk[] = "\0\xff\xfe=\r\r\n=theme\0=classic\n\x80lang=en";
    const std::string junk(k_junk, sizeof k_junk - 1);
    write_file(junk, 10'000);
    EXPECT_EQ(g_design_file.loaded, 1);
    EXPECT_EQ(g_design_file.lang, "");
    EXPECT_EQ(g_design_file.theme, "");
    EXPECT_EQ(g_design_file.focus, (std::array<int32_t, 3>{50, 50, 50}));
    EXPECT_EQ(g_publishes, 1);

    ASSERT_TRUE(platform::delete_file(file));
    ASSERT_TRUE(platform::create_directory(file));
    check(20'000);
    EXPECT_EQ(g_design_file.loaded, 0);
    EXPECT_FALSE(design_file_read_pending());
}

// Unload while a read runs stops it and drops its result: the next load starts from the defaults.
// Repeated with the unload at different points of the read.
TEST_F(DesignFileCheck, UnloadWhileReading)
{
    std::string big = "lang=en\n";
    while (big.size() < k_design_file_max - 64)
        big += "spec." + std::to_string(big.size()) + "=Name\n";
    ASSERT_TRUE(platform::write_file_replace(platform::join_path(designs, "addon.ini"), big));
    for (int round = 0; round < 12; ++round) {
        g_design_file_check_ms = 0;
        check_design_file(10'000);
        ASSERT_TRUE(design_file_read_pending());
        std::this_thread::sleep_for(std::chrono::microseconds(500 * round));
        const int publishes = g_publishes;
        unload();
        EXPECT_FALSE(design_file_read_pending());
        EXPECT_EQ(g_publishes, publishes) << "nothing of the stopped read is taken over";
        load();
        EXPECT_EQ(g_design_file.loaded, 0);
    }
    check(20'000);
    EXPECT_EQ(g_design_file.lang, "en") << "after all that the file reads as before";
}

TEST_F(DesignFileCheck, StagePictures)
{
    const std::string inside = platform::join_path(designs, "mine.png");
    const std::string searched = platform::join_path(designs, "stage2.jpg");
    const std::string outside = dir.file("elsewhere.png");
    for (const std::string& p : {inside, searched, outside})
        ASSERT_TRUE(platform::write_file_replace(p, "png"));

    // No file: the search finds stage 2 in the designs folder.
    check(10'000);
    EXPECT_EQ(g_stage_picture_paths[0], "");
    EXPECT_EQ(g_stage_picture_paths[1], searched);
    EXPECT_NE(g_stage_picture_stamps[1], 0u);

    // A loaded file names the pictures; a missing one, or one outside the designs folder, stays empty.
    write_file("img1=" + inside + "\nimg2=" + platform::join_path(designs, "gone.png") + "\nimg3=" + outside + "\n",
               20'000);
    EXPECT_EQ(g_stage_picture_paths[0], inside);
    EXPECT_EQ(g_stage_picture_paths[1], "") << "no search while the file is loaded";
    EXPECT_EQ(g_stage_picture_paths[2], "") << "outside the companion's designs folder";
    EXPECT_EQ(g_stage_picture_stamps[2], 0u);
}
