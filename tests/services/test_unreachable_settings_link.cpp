// "fenster.ini" and "profile.txt" kept elsewhere behind symbolic links (a synced drive) whose folder
// cannot take the file now: the drive is not mounted (the folder does not exist), or the folder may
// not be written. Nothing is saved and both links stay links, so the synced settings are read again
// once the drive is back; nothing appears beside them; the toasts say the settings and the profile
// list were not saved. So with each a link to itself (a loop). The Windows build cannot make such
// links itself: tests/win/linked_settings.sh makes them (outside Wine) and names the add-on folder in
// QEL_UNREACHABLE_LINKS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/addon_state.h"
#include "core/settings.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "services/saved_profiles.h"
#include "tests/support/fixtures.h"
#include "tests/support/without_file_rights.h"

namespace {

namespace fs = std::filesystem;

class UnreachableSettingsLink : public LoadedAddon {
protected:
    void SetUp() override
    {
        LoadedAddon::SetUp();
        g_saved_profiles.clear();
        g_profiles_loaded = 0;
    }
    // Loads the add-on on `addon_dir` (its links in place), changes a setting and stores a profile:
    // neither is saved, and the toasts say so.
    void change_and_store(const std::string& addon_dir)
    {
        loader->addon_dir = addon_dir;
        load();
        g_settings.top = 7;
        g_settings_dirty = 1;
        g_settings_dirty_time = platform::tick_ms64();
        for (int i = 0; i < 20; ++i) {
            platform::manual_clock().advance(100);
            test_loader_frame(loader);
        }
        EXPECT_EQ(g_settings_dirty, 1) << "the settings were saved";
        EXPECT_EQ(g_toast_text, translate(k_settings_not_written_text));
        EXPECT_EQ(store_saved_profile("Raid", "QEL-PROFIL 2;top=7"), 0) << "kept in memory";
        EXPECT_EQ(g_saved_profiles_written, 0) << "the profile list was saved";
        EXPECT_EQ(g_toast_text, translate("Profil-Liste konnte nicht gespeichert werden"));
        unload();
    }
};

#ifndef _WIN32
fs::path native_path(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(native_path(dir))) {
        const std::u8string name = e.path().filename().u8string();
        out.emplace_back(name.begin(), name.end());
    }
    std::sort(out.begin(), out.end());
    return out;
}
#endif

} // namespace

TEST_F(UnreachableSettingsLink, LinksStayAndTheToastsSaySo)
{
#ifdef _WIN32
    const char* given = std::getenv("QEL_UNREACHABLE_LINKS");
    if (!given || !*given)
        GTEST_SKIP() << "runs under tests/win/linked_settings.sh";
    change_and_store(given);
#else
    const std::string addon = dir.file("QEL Kestrix");
    const std::string synced = dir.file("synced");
    ASSERT_TRUE(platform::create_directory(addon));
    for (const bool mounted : {false, true}) {
        SCOPED_TRACE(mounted ? "a folder that may not be written" : "a folder that does not exist");
        std::error_code ec;
        fs::remove_all(synced, ec);
        if (mounted) {
            ASSERT_TRUE(platform::create_directory(synced));
        }
        for (const char* name : {"fenster.ini", "profile.txt"}) {
            fs::remove(fs::path(addon) / name, ec);
            fs::create_symlink(fs::path(synced) / name, fs::path(addon) / name, ec);
            ASSERT_FALSE(ec) << ec.message();
        }
        if (!mounted) {
            change_and_store(addon);
        } else {
            ASSERT_EQ(chmod(synced.c_str(), 0555), 0);
            {
                WithoutFileRights plain;
                if (!plain.active()) {
                    chmod(synced.c_str(), 0755);
                    GTEST_SKIP() << plain.why();
                }
                change_and_store(addon);
            }
            ASSERT_EQ(chmod(synced.c_str(), 0755), 0);
            EXPECT_TRUE(names_in(synced).empty()) << "a file was made in the synced folder";
        }
        EXPECT_TRUE(fs::is_symlink(fs::path(addon) / "fenster.ini")) << "the settings link became a plain file";
        EXPECT_TRUE(fs::is_symlink(fs::path(addon) / "profile.txt")) << "the profile link became a plain file";
        EXPECT_EQ(names_in(addon), (std::vector<std::string>{"fenster.ini", "profile.txt"}));
    }
    SCOPED_TRACE("each a link to itself");
    for (const char* name : {"fenster.ini", "profile.txt"}) {
        std::error_code ec;
        fs::remove(fs::path(addon) / name, ec);
        fs::create_symlink(name, fs::path(addon) / name, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    change_and_store(addon);
    EXPECT_TRUE(fs::is_symlink(fs::path(addon) / "fenster.ini")) << "the settings link became a plain file";
    EXPECT_TRUE(fs::is_symlink(fs::path(addon) / "profile.txt")) << "the profile link became a plain file";
    EXPECT_EQ(names_in(addon), (std::vector<std::string>{"fenster.ini", "profile.txt"}));
#endif
}
