// The saved-profile block in section 12, driven through ImGui's input, against a real "profile.txt"
// beside "fenster.ini": the stored line, replacing in place, the 100-entry cap, deleting, a failed
// write that keeps the old file, a file cut in the middle of a line, and a file held by another
// client, whose wait never stalls a frame.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "addon/addon.h"
#include "core/addon_state.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "options/saved_profiles_block.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "services/profile_text.h"
#include "services/saved_profiles.h"
#include "tests/options/options_frames.h"
#include "tests/support/profile_lines.h"
#include "tests/support/second_process.h"
#include "tests/support/unreadable_file.h"

class SavedProfiles : public OptionsFrames {
protected:
    void SetUp() override
    {
        OptionsFrames::SetUp();
        g_saved_profiles.clear();
        g_profiles_loaded = 0;
        g_saved_profile_selection = -1;
        g_saved_profile_delete_confirm = 0;
        std::memset(g_saved_profile_name, 0, sizeof g_saved_profile_name);
    }
    std::string file_text() const
    {
        std::string text;
        platform::read_file(saved_profiles_path(), text);
        return text;
    }
    std::string profile_lines() const { return profile_lines_of(file_text()); }
    // Types a name into the block's field and presses "Speichern".
    void save_as(const std::string& name, void (*draw)() = draw_options_window)
    {
        click_with(draw, "##plibname");
        key = 65; // Ctrl+A selects what the field holds, typing replaces it
        ImGui::GetIO().KeyCtrl = true;
        frame(draw);
        ImGui::GetIO().KeyCtrl = false;
        typed = name;
        frames(2, draw);
        click_with(draw, "Speichern");
    }
};

TEST_F(SavedProfiles, StoreReplaceDeleteThroughTheBlock)
{
    open_on(12);
    EXPECT_EQ(saved_profiles_path(), platform::join_path(g_addon_dir, "profile.txt"));
    save_as("Raid");
    ASSERT_EQ(g_saved_profiles.size(), 1u);
    EXPECT_EQ(g_toast_text, translate("Profil gespeichert"));
    EXPECT_STREQ(g_saved_profile_name, "");
    const std::string first = profile_lines();
    EXPECT_EQ(first.rfind("Raid\tQEL-PROFIL 2;", 0), 0u) << first;
    EXPECT_EQ(first.back(), '\n');
    EXPECT_EQ(first.find('\n'), first.size() - 1);

    save_as("Fraktal");
    g_settings.top = 10;
    save_as("Raid"); // the same name: replaced in place, first line still
    ASSERT_EQ(g_saved_profiles.size(), 2u);
    EXPECT_EQ(g_saved_profiles[0].name, "Raid");
    EXPECT_NE(g_saved_profiles[0].text.find("top=10"), std::string::npos);
    EXPECT_EQ(g_saved_profile_selection, 0);

    save_as("   ");
    EXPECT_EQ(g_toast_text, translate("Bitte einen Namen eingeben"));
    EXPECT_EQ(g_saved_profiles.size(), 2u);

    click("Löschen");
    click("Ja");
    EXPECT_EQ(g_toast_text, translate("Profil gelöscht"));
    ASSERT_EQ(g_saved_profiles.size(), 1u);
    EXPECT_EQ(profile_lines().rfind("Fraktal\t", 0), 0u);
    EXPECT_EQ(g_saved_profile_selection, -1);
}

TEST_F(SavedProfiles, FullListRefusesNewNamesButReplacesOldOnes)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "P" + std::to_string(i) + "\tQEL-PROFIL 2;top=5\n";
    ASSERT_TRUE(platform::write_file_replace(saved_profiles_path(), text));
    open_on(12);
    save_as("Neu");
    EXPECT_EQ(g_toast_text, translate("Profil-Liste voll (100) – bitte erst eines löschen"));
    EXPECT_EQ(g_saved_profiles.size(), 100u);
    save_as("P42");
    EXPECT_EQ(g_toast_text, translate("Profil gespeichert"));
    EXPECT_EQ(g_saved_profile_selection, 42);
}

TEST_F(SavedProfiles, FailedWriteKeepsTheOldFileAndSaysSo)
{
    ASSERT_TRUE(platform::write_file_replace(saved_profiles_path(), "Alt\tQEL-PROFIL 2;top=5\n"));
    open_on(12);
    frame();
    // A folder where the temporary file would go makes every write fail.
    ASSERT_TRUE(platform::create_directory(platform::next_temporary_path(saved_profiles_path(), ".tmp")));
    save_as("Neu");
    EXPECT_EQ(g_toast_text, translate("Profil-Liste konnte nicht gespeichert werden"));
    EXPECT_EQ(file_text(), "Alt\tQEL-PROFIL 2;top=5\n");
}

#ifndef _WIN32
// "profile.txt" that exists but cannot be read (here a link to a folder, or a file without read
// permission that fails to open; for users a file held open by another program): the list reads
// empty, but a save must not replace the file with only the new entry. The change stays in memory
// and the toast says it was not saved.
TEST_F(SavedProfiles, UnreadableFileIsNeverReplaced)
{
    const std::string user_text = "Alt\tQEL-PROFIL 2;top=5\n";
    const std::string path = saved_profiles_path();
    std::string not_tried;
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link to a folder" : "a file without read permission");
        const std::string target = path + ".folder";
        std::unique_ptr<UnreadableFile> file;
        if (link) {
            ASSERT_TRUE(platform::create_directory(target));
            ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        } else {
            file = std::make_unique<UnreadableFile>(path, user_text);
            if (!file->unreadable()) {
                not_tried = file->why();
                file.reset();
                unlink(path.c_str());
                continue;
            }
        }
        g_profiles_loaded = 0;
        g_saved_profiles.clear();
        open_on(12);
        frame();
        EXPECT_EQ(g_saved_profiles_file, ProfileFileState::unreadable);
        save_as("Neu");
        EXPECT_EQ(g_toast_text, translate("Profil-Liste konnte nicht gespeichert werden"));
        ASSERT_EQ(g_saved_profiles.size(), 1u) << "kept in memory";
        if (link) {
            EXPECT_TRUE(platform::stat_file(path).is_directory) << "the file was replaced";
            unlink(path.c_str());
            rmdir(target.c_str());
        } else {
            file.reset();
            EXPECT_EQ(file_text(), user_text) << "the file was replaced";
            unlink(path.c_str());
        }
    }
    if (!not_tried.empty())
        GTEST_SKIP() << "the file without read permission was not tried: " << not_tried;
}
#endif

// A "profile.txt" far larger than the list at its cap was not written by the add-on (the block reads
// it on the frame): it is read up to the bound, and a save never replaces it, which would lose the
// rest. The change stays in memory and the toast says it was not saved.
TEST_F(SavedProfiles, FileLargerThanTheBoundIsReadUpToItAndNeverReplaced)
{
    std::string user_text = "Eins\tQEL-PROFIL 2;top=5\n";
    while (user_text.size() <= k_saved_profiles_file_max)
        user_text += std::string(1000, '#') + "\n";
    user_text += "Danach\tQEL-PROFIL 2;top=7\n";
    ASSERT_TRUE(platform::write_file_replace(saved_profiles_path(), user_text));
    g_profiles_loaded = 0;
    g_saved_profiles.clear();
    open_on(12);
    frame();
    ASSERT_EQ(g_saved_profiles.size(), 1u) << "read past the bound";
    EXPECT_EQ(g_saved_profiles[0].name, "Eins");
    save_as("Neu");
    EXPECT_EQ(g_toast_text, translate("Profil-Liste konnte nicht gespeichert werden"));
    EXPECT_EQ(g_saved_profiles.size(), 2u) << "kept in memory";
    EXPECT_TRUE(file_text() == user_text) << "the file was replaced";
}

TEST_F(SavedProfiles, FileCutInALineKeepsTheWholeLinesBeforeIt)
{
    ASSERT_TRUE(platform::write_file_replace(saved_profiles_path(),
                                             "Eins\tQEL-PROFIL 2;top=5\r\nZwei\tQEL-PROFIL 2;top=10\nDrei\tQEL-PRO"));
    load_saved_profiles();
    ASSERT_EQ(g_saved_profiles.size(), 2u);
    EXPECT_EQ(g_saved_profiles[0].text, "QEL-PROFIL 2;top=5");
    EXPECT_EQ(g_saved_profiles[1].name, "Zwei");
}

#ifndef _WIN32
// "profile.txt" kept in a synced folder behind a link: saving a profile through the block writes the
// linked file, and the link stays a link.
TEST_F(SavedProfiles, LinkedFileIsWrittenWhereItLives)
{
    const std::string synced = saved_profiles_path() + ".synced";
    ASSERT_TRUE(platform::write_file_replace(synced, "Alt\tQEL-PROFIL 2;top=5\n"));
    ASSERT_EQ(symlink(synced.c_str(), saved_profiles_path().c_str()), 0);
    open_on(12);
    frame();
    save_as("Neu");
    EXPECT_EQ(g_toast_text, translate("Profil gespeichert"));
    char target[4096] = {};
    EXPECT_GT(readlink(saved_profiles_path().c_str(), target, sizeof target - 1), 0) << "the link became a plain file";
    std::string text;
    ASSERT_TRUE(platform::read_file(synced, text));
    EXPECT_NE(text.find("Alt\tQEL-PROFIL 2;top=5\nNeu\tQEL-PROFIL 2;"), std::string::npos) << text;
}
#endif

namespace {

constexpr const char* k_holder_env = "QEL_PROFILE_HOLDER";

std::string beside(const std::string& folder, const char* name)
{
    return platform::join_path(folder, std::string("..") + platform::k_path_separator + name);
}

// Waits (real time) for the marker; false after a minute.
bool wait_for(const std::string& path)
{
    for (int i = 0; i < 60000; ++i) {
        if (platform::stat_file(path).exists)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The add-on's frame as far as the block goes: the profile requests that the per-frame driver
// serves (the waiting write among them), then the options window. Its longest time, real time.
uint64_t g_longest_frame_ms = 0;
void frame_of_the_addon()
{
    const uint64_t start = platform::elapsed_ms64();
    serve_profile_requests();
    draw_options_window();
    g_longest_frame_ms = std::max(g_longest_frame_ms, platform::elapsed_ms64() - start);
}

} // namespace

// The other client's part: holds "profile.txt" in the folder QEL_PROFILE_HOLDER names, as its save
// does between its read and its write, until told to let go.
TEST_F(SavedProfiles, HolderOfTheFile)
{
    const char* folder = std::getenv(k_holder_env);
    if (!folder || !*folder)
        GTEST_SKIP() << "started by WriteWaitsForTheFileInLaterFrames";
    const platform::UpdateLock lock(platform::join_path(folder, "profile.txt"), 0);
    ASSERT_TRUE(lock.held());
    ASSERT_TRUE(platform::write_file_replace(beside(folder, "held"), ""));
    ASSERT_TRUE(wait_for(beside(folder, "release")));
}

// Another client holds the file while the block stores or deletes: no frame waits for it, the
// change is in the list at once and lands in the file in a later frame once the other lets go;
// held past the wait, the toast says it was not saved, as a failed write does. Real time counts
// (the wait and the frames' times), frames are as fast as the machine makes them.
TEST_F(SavedProfiles, WriteWaitsForTheFileInLaterFrames)
{
    const std::string old_line = "Alt\tQEL-PROFIL 2;top=5\n";
    ASSERT_TRUE(platform::write_file_replace(saved_profiles_path(), old_line));
    open_on(12);
    frame(frame_of_the_addon);
    intptr_t holder = -1;
    auto hold = [&] {
        platform::delete_file(beside(g_addon_dir, "held"));
        platform::delete_file(beside(g_addon_dir, "release"));
        holder = start_second_process("SavedProfiles.HolderOfTheFile", k_holder_env, g_addon_dir);
        ASSERT_NE(holder, -1);
        ASSERT_TRUE(wait_for(beside(g_addon_dir, "held")));
        g_longest_frame_ms = 0;
        g_toast_text.clear();
    };
    // Frames while the other still holds the file: the write keeps waiting, and no frame waits
    // for the file (a frame that did would take the whole wait).
    auto frames_while_held = [&] {
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frame(frame_of_the_addon);
        }
        EXPECT_EQ(g_saved_profiles_write_waiting, 1);
        EXPECT_LT(g_longest_frame_ms, 150u) << "a frame waited for the file";
    };
    auto let_go = [&] {
        ASSERT_TRUE(platform::write_file_replace(beside(g_addon_dir, "release"), ""));
        ASSERT_EQ(second_process_ends(holder), 0);
    };
    // Frames, a millisecond apart in real time, until the write no longer waits (at most 6 s).
    auto frames_until_written = [&] {
        for (int i = 0; i < 3000 && g_saved_profiles_write_waiting; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frame(frame_of_the_addon);
        }
        EXPECT_EQ(g_saved_profiles_write_waiting, 0) << "still waiting";
        frame(frame_of_the_addon);
    };

    hold();
    save_as("Neu", frame_of_the_addon);
    ASSERT_EQ(g_saved_profiles.size(), 2u);
    EXPECT_EQ(g_saved_profiles[1].name, "Neu");
    EXPECT_EQ(g_saved_profiles_write_waiting, 1);
    EXPECT_EQ(file_text(), old_line) << "written while the other held the file";
    EXPECT_EQ(g_toast_text, "");
    frames_while_held();
    let_go();
    frames_until_written();
    EXPECT_EQ(g_toast_text, translate("Profil gespeichert"));
    EXPECT_STREQ(g_saved_profile_name, "");
    EXPECT_NE(file_text().find(old_line + "Neu\tQEL-PROFIL 2;"), std::string::npos) << file_text();

    hold();
    click_with(frame_of_the_addon, "Löschen");
    click_with(frame_of_the_addon, "Ja");
    EXPECT_EQ(g_saved_profiles.size(), 1u);
    EXPECT_EQ(g_saved_profiles_write_waiting, 1);
    EXPECT_NE(file_text().find("Neu\t"), std::string::npos) << "written while the other held the file";
    frames_while_held();
    let_go();
    frames_until_written();
    EXPECT_EQ(g_toast_text, translate("Profil gelöscht"));
    EXPECT_EQ(file_text().find("Neu\t"), std::string::npos) << file_text();

    hold();
    save_as("Zwei", frame_of_the_addon);
    const uint64_t since = platform::elapsed_ms64();
    frames_while_held();
    frames_until_written();
    EXPECT_GE(platform::elapsed_ms64() - since + 50, uint64_t{k_saved_profiles_lock_wait_ms}) << "gave up early";
    EXPECT_LT(g_longest_frame_ms, 150u) << "a frame waited for the file";
    EXPECT_EQ(g_toast_text, translate("Profil-Liste konnte nicht gespeichert werden"));
    EXPECT_STREQ(g_saved_profile_name, "Zwei");
    EXPECT_EQ(file_text().find("Zwei\t"), std::string::npos) << "written while the other held the file";
    let_go();
    // The change stayed in the list, for the next write.
    save_as("Drei", frame_of_the_addon);
    EXPECT_EQ(g_toast_text, translate("Profil gespeichert"));
    EXPECT_NE(file_text().find("Zwei\t"), std::string::npos) << file_text();

    // The game closed while the write waits: the unload writes it once the other lets go.
    hold();
    save_as("Vier", frame_of_the_addon);
    EXPECT_EQ(g_saved_profiles_write_waiting, 1);
    let_go();
    unload();
    EXPECT_NE(file_text().find("Vier\t"), std::string::npos) << file_text();
}
