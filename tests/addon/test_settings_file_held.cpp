// A "fenster.ini" that is there but cannot be read while the add-on loads (a scanner or a sync tool
// holds it open for a few seconds; natively a file without read permission stands for it): the
// frames' autosave and unload leave it as the user had it, the toast says the settings are not saved,
// and the settings changed meanwhile live on in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "addon/addon.h"
#include "core/addon_state.h"
#include "core/frame_state.h"
#include "core/loader_api.h"
#include "core/settings.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/unreadable_file.h"

namespace {

// Eleven lines of a user's own settings and windows.
const char* const k_user_file = "visible=1\nx=300\ny=200\nw=640\nh=480\ntab=boons\ntheme=classic\nbar=flach\n"
                                "tfx=0\ndv=1\nw2.used=1\n";

class HeldSettingsFile : public LoadedAddon {
protected:
    void SetUp() override
    {
        LoadedAddon::SetUp();
        uint8_t* mumble = test_loader_add_data_link(loader, "DL_MUMBLE_LINK", 5460);
        const uint32_t tick = 1;
        std::memcpy(mumble + k_mumble_ui_tick, &tick, 4);
        auto* nexus = reinterpret_cast<LoaderLinkBlock*>(test_loader_add_data_link(loader, "DL_NEXUS_LINK", sizeof(LoaderLinkBlock)));
        nexus->is_gameplay = 1;
        ASSERT_TRUE(platform::create_directory(loader->addon_dir));
        ini = platform::join_path(loader->addon_dir, "fenster.ini");
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            platform::manual_clock().advance(100);
            test_loader_frame(loader);
        }
    }
    std::string ini;
};

} // namespace

TEST_F(HeldSettingsFile, AutosaveAndUnloadLeaveItAsItWas)
{
#ifdef _WIN32
    ASSERT_TRUE(platform::write_file_replace(ini, k_user_file));
    FILE* held = platform::open_file_unshared(ini, "rb");
    ASSERT_NE(held, nullptr);
    load();
    std::fclose(held); // let go a moment after the load: the file reads again, but was not read
#else
    // The user's file without read permission fails to open, as the held one does. Where that cannot
    // be had, a link to a folder is a "fenster.ini" that opens and cannot be read.
    auto held = std::make_unique<UnreadableFile>(ini, k_user_file);
    const std::string folder = platform::join_path(loader->addon_dir, "elsewhere");
    if (!held->unreadable()) {
        std::printf("a link to a folder in place of the file: %s\n", held->why().c_str());
        held.reset();
        std::filesystem::remove(ini);
        ASSERT_TRUE(platform::create_directory(folder));
        ASSERT_EQ(symlink(folder.c_str(), ini.c_str()), 0);
    }
    load();
#endif
    EXPECT_EQ(g_settings_file_state, SettingsFileState::unreadable);
    EXPECT_STREQ(g_settings.tab, "dmg") << "the defaults stand for this load";

    frames(3);
    std::strcpy(g_settings.tab, "taken");
    mark_settings_dirty();
    frames(20); // 2 s: past the autosave's quiet spell
    EXPECT_EQ(g_toast_text, translate(k_settings_not_saved_text));
    EXPECT_STREQ(g_settings.tab, "taken") << "the change lives on in memory";
    unload();

#ifdef _WIN32
    std::string back;
    ASSERT_TRUE(platform::read_file(ini, back));
    EXPECT_EQ(back, k_user_file) << "the user's settings were written over";
#else
    if (held) {
        held.reset();
        std::string back;
        ASSERT_TRUE(platform::read_file(ini, back));
        EXPECT_EQ(back, k_user_file) << "the user's settings were written over";
    } else {
        EXPECT_TRUE(std::filesystem::is_symlink(ini)) << "replaced by the defaults";
        std::filesystem::remove(ini);
        ASSERT_TRUE(platform::write_file_replace(ini, k_user_file));
    }
#endif
    // The next load reads it and saves again.
    load();
    EXPECT_EQ(g_settings_file_state, SettingsFileState::read);
    EXPECT_STREQ(g_settings.tab, "boons");
    unload();
    std::string after;
    ASSERT_TRUE(platform::read_file(ini, after));
    EXPECT_NE(after.find("\ntab=boons\n"), std::string::npos);
    EXPECT_NE(after.find("\nw2.used=1\n"), std::string::npos);
}
