// The settings at load behind the test loader: a file from before the "details" design is moved to it
// (once, with a notice, a save and a design POST), a current file or no file needs no POST, and an
// add-on folder with non-ASCII characters is read and written.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "addon/addon.h"
#include "core/addon_state.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "services/companion_link.h"
#include "tests/support/fixtures.h"

namespace {

// The ini path is built from loader->addon_dir on every call, so a test can point the loader at
// another folder first, as long as it does so before load().
class SettingsAtLoad : public LoadedAddon {
protected:
    std::string ini() const { return platform::join_path(loader->addon_dir, "fenster.ini"); }
    // Call it before load(), which reads the file. A failed ASSERT here returns from this helper
    // only, not from the calling test.
    void write_ini(const std::string& text)
    {
        ASSERT_TRUE(platform::create_directory(loader->addon_dir));
        ASSERT_TRUE(platform::write_file_replace(ini(), text));
    }
    std::string read_ini() const
    {
        std::string text;
        platform::read_file(ini(), text);
        return text;
    }
    // Returns a copy taken under g_link_lock, so the checks can go through the queue without
    // holding the lock.
    std::vector<CompanionPost> posts()
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        return g_companion_posts;
    }
};

} // namespace

TEST_F(SettingsAtLoad, OldFileMovesToTheDetailsDesign)
{
    // There is no dv line, so dv keeps its default 0, which marks the file as old. fsize=14 has no
    // part in the move and must come through unchanged.
    write_ini("theme=classic\nbar=glanz\ntfx=1\nfsize=14\n");
    load();
    EXPECT_STREQ(g_settings.theme, "details");
    EXPECT_STREQ(g_settings.bar, "details");
    EXPECT_EQ(g_settings.tfx, 2);
    EXPECT_EQ(g_settings.dv, 1);
    EXPECT_EQ(g_settings.fsize, 14);
    EXPECT_EQ(g_details_notice_ms, 1u);
    EXPECT_EQ(g_settings_dirty, 1);
    // With a dirty time of 0 the autosave is due at once, without the usual quiet spell after a
    // change.
    EXPECT_EQ(g_settings_dirty_time, 0u);
    const std::vector<CompanionPost> queued = posts();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].path, "/api/design");
    EXPECT_EQ(queued[0].body, "{\"theme\":\"details\"}");

    // The first frame's autosave writes the moved settings; the next load is not moved again.
    EXPECT_TRUE(autosave_settings_if_due(platform::tick_ms64()));
    const std::string saved = read_ini();
    EXPECT_NE(saved.find("\ndv=1\n"), std::string::npos);
    EXPECT_NE(saved.find("\nbar=details\n"), std::string::npos);
    unload();
    load();
    EXPECT_TRUE(posts().empty());
    EXPECT_EQ(g_details_notice_ms, 0u);
    EXPECT_EQ(g_settings_dirty, 0);
}

TEST_F(SettingsAtLoad, OnlyExactlyGlanzAndShadowAreMoved)
{
    // An explicit dv=0 counts as old, just like a missing line. bar and tfx differ from the old
    // defaults glanz and 1, so they stay, while dv still becomes 1 and the one POST is still
    // queued.
    write_ini("bar=flach\ntfx=0\ndv=0\n");
    load();
    EXPECT_STREQ(g_settings.bar, "flach");
    EXPECT_EQ(g_settings.tfx, 0);
    EXPECT_EQ(g_settings.dv, 1);
    EXPECT_EQ(posts().size(), 1u);
}

TEST_F(SettingsAtLoad, CurrentFileNeedsNoPost)
{
    // The same old values as in the first test, but dv=1 alone is enough to keep them.
    write_ini("dv=1\ntheme=classic\nbar=glanz\ntfx=1\n");
    load();
    EXPECT_STREQ(g_settings.theme, "classic");
    EXPECT_STREQ(g_settings.bar, "glanz");
    EXPECT_EQ(g_settings.tfx, 1);
    EXPECT_TRUE(posts().empty());
    EXPECT_EQ(g_settings_dirty, 0);
    EXPECT_EQ(g_details_notice_ms, 0u);
}

TEST_F(SettingsAtLoad, NoFileTakesTheMovedDefaultsQuietly)
{
    load();
    EXPECT_STREQ(g_settings.theme, "details");
    EXPECT_STREQ(g_settings.bar, "details");
    EXPECT_EQ(g_settings.tfx, 2);
    EXPECT_EQ(g_settings.dv, 1);
    EXPECT_EQ(g_settings_dirty, 0);
    EXPECT_TRUE(posts().empty());
    EXPECT_EQ(g_details_notice_ms, 0u);
    // Ten seconds is well past the quiet spell, so the refusal comes from the clean dirty flag and
    // not from waiting.
    EXPECT_FALSE(autosave_settings_if_due(platform::tick_ms64() + 10000));
    EXPECT_FALSE(platform::stat_file(ini()).exists);
    unload();
    EXPECT_TRUE(platform::stat_file(ini()).exists) << "unload writes the file";
}

TEST_F(SettingsAtLoad, NonAsciiAddonFolder)
{
    // The name mixes two-byte and three-byte UTF-8 sequences.
    loader->addon_dir = dir.file("QEL Kestrix J\xC3\xBCrgen \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC");
    load();
    g_settings.fsize = 20;
    // Slots count from 0, so slot 1 is window 2 and its lines carry the prefix "w2.".
    std::strcpy(parked_window_settings(1)->tab, "taken");
    set_window_slot_used(1, true);
    mark_settings_dirty();
    unload();
    ASSERT_TRUE(platform::stat_file(ini()).exists);
    EXPECT_NE(read_ini().find("\nw2.tab=taken\n"), std::string::npos);
    load();
    EXPECT_EQ(g_settings.fsize, 20);
    EXPECT_TRUE(window_slot_used(1));
    EXPECT_STREQ(parked_window_settings(1)->tab, "taken");
    EXPECT_TRUE(posts().empty());
}
