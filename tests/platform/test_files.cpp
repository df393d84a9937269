// Files by UTF-8 path: a folder with umlauts, replacing a file by rename, a failed write that must
// leave the old file whole, temporary names that nothing planted can redirect, two writers at once,
// a read-only file, a folder that takes no new file, a file behind symbolic links, a reader holding
// the file, appended lines on a full disk, and the lock two clients take around a save (also under
// two Wine servers).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <io.h>
#include <sys/locking.h>
#else
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/without_file_rights.h"

namespace {

// Names in the folder, sorted.
std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> out;
    // The paths are UTF-8: a plain std::string would be taken in the Windows code page.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(std::u8string(dir.begin(), dir.end())))) {
        const std::u8string name = e.path().filename().u8string();
        out.emplace_back(name.begin(), name.end());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string text_of(const std::string& file)
{
    std::string text;
    platform::read_file(file, text);
    return text;
}

} // namespace

TEST(Files, Utf8FolderRoundTrip)
{
    ScratchDir scratch;
    const std::string dir = platform::join_path(scratch.path, "J\xC3\xBCrgen \xE7\x8E\xA9\xE5\xAE\xB6");
    ASSERT_TRUE(platform::create_directory(dir));
    EXPECT_TRUE(platform::create_directory(dir)) << "an existing folder is fine";
    EXPECT_TRUE(platform::stat_file(dir).is_directory);
    const std::string file = platform::join_path(dir, "fenster.ini");
    ASSERT_TRUE(platform::write_file_replace(file, "a=1\nb=\xC3\xA4\n"));
    std::string back;
    ASSERT_TRUE(platform::read_file(file, back));
    EXPECT_EQ(back, "a=1\nb=\xC3\xA4\n");
    const platform::FileInfo info = platform::stat_file(file);
    EXPECT_TRUE(info.exists);
    EXPECT_FALSE(info.is_directory);
    EXPECT_EQ(info.size, back.size());
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"fenster.ini"}) << "no temporary file left behind";
    ASSERT_TRUE(platform::write_file_replace(file, "c=3\n"));
    ASSERT_TRUE(platform::read_file(file, back));
    EXPECT_EQ(back, "c=3\n");
    EXPECT_TRUE(platform::delete_file(file));
    EXPECT_FALSE(platform::stat_file(file).exists);
    EXPECT_FALSE(platform::read_file(file, back));
}

TEST(Files, FailedWriteKeepsTheOldFile)
{
    ScratchDir scratch;
    const std::string file = scratch.file("keep.txt");
    ASSERT_TRUE(platform::write_file_replace(file, "old"));
    // The temporary file cannot be created where a folder of its name stands.
    ASSERT_TRUE(platform::create_directory(platform::next_temporary_path(file, ".tmp")));
    EXPECT_FALSE(platform::write_file_replace(file, "new"));
    std::string back;
    ASSERT_TRUE(platform::read_file(file, back));
    EXPECT_EQ(back, "old");
}

TEST(Files, EveryWriteHasATemporaryNameOfItsOwn)
{
    const std::string a = platform::temporary_path("x.ini", ".tmp");
    const std::string b = platform::temporary_path("x.ini", ".tmp");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind("x.ini.", 0), 0u) << a << ": beside the file, so the rename stays in its folder";
    EXPECT_EQ(a.substr(a.size() - 4), ".tmp");
    const std::string next = platform::next_temporary_path("y.png", ".part");
    EXPECT_EQ(platform::temporary_path("y.png", ".part"), next) << "next_temporary_path names the next one";
    EXPECT_EQ(next.substr(next.size() - 5), ".part");
}

// Whatever stands at the temporary name beforehand makes the write fail: nothing is written through it,
// the file keeps its text and the thing planted stays as it was.
TEST(Files, AnythingAtTheTemporaryNameFailsTheWrite)
{
    ScratchDir scratch;
    const std::string file = scratch.file("fenster.ini");
    const std::string victim = scratch.file("victim.txt");
    enum class Plant { stale_file, folder, link_to_file, dangling_link };
    std::vector<Plant> plants = {Plant::stale_file, Plant::folder};
#ifndef _WIN32
    plants.push_back(Plant::link_to_file);
    plants.push_back(Plant::dangling_link);
#endif
    for (Plant plant : plants) {
        SCOPED_TRACE(static_cast<int>(plant));
        ASSERT_TRUE(platform::write_file_replace(file, "old"));
        ASSERT_TRUE(platform::write_file_replace(victim, "not yours"));
        const std::string tmp = platform::next_temporary_path(file, ".tmp");
        switch (plant) {
        case Plant::stale_file:
            if (FILE* f = platform::create_new_file(tmp)) {
                std::fputs("stale", f);
                std::fclose(f);
            }
            break;
        case Plant::folder:
            ASSERT_TRUE(platform::create_directory(tmp));
            break;
#ifndef _WIN32
        case Plant::link_to_file:
            ASSERT_EQ(symlink(victim.c_str(), tmp.c_str()), 0);
            break;
        case Plant::dangling_link:
            ASSERT_EQ(symlink(scratch.file("nothing-here").c_str(), tmp.c_str()), 0);
            break;
#endif
        default:
            break;
        }
        ASSERT_EQ(platform::next_temporary_path(file, ".tmp"), tmp);
        EXPECT_FALSE(platform::write_file_replace(file, "new"));
        EXPECT_EQ(text_of(file), "old");
        EXPECT_EQ(text_of(victim), "not yours") << "written through the planted link";
        EXPECT_FALSE(platform::stat_file(scratch.file("nothing-here")).exists) << "created through the link";
        if (plant == Plant::stale_file) {
            EXPECT_EQ(text_of(tmp), "stale");
        }
        EXPECT_TRUE(platform::stat_file(tmp).exists || plant == Plant::dangling_link) << "the planted thing was removed";
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        EXPECT_TRUE(platform::write_file_replace(file, "new")) << "the next write takes the next name";
        EXPECT_EQ(text_of(file), "new");
    }
}

namespace {

namespace fs = std::filesystem;

fs::path native_path(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

void set_read_only(const std::string& file, bool read_only)
{
    const fs::perms all_read = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(native_path(file), read_only ? all_read : all_read | fs::perms::owner_write);
}

} // namespace

// A read-only file is the user's way of pinning it: it is not replaced, and nothing is left beside it.
TEST(Files, ReadOnlyFileIsKept)
{
    ScratchDir scratch;
    const std::string file = scratch.file("fenster.ini");
    ASSERT_TRUE(platform::write_file_replace(file, "pinned"));
    set_read_only(file, true);
    EXPECT_TRUE(platform::write_protected(file));
    EXPECT_FALSE(platform::write_file_replace(file, "new"));
    EXPECT_EQ(text_of(file), "pinned");
    EXPECT_EQ(names_in(scratch.path), std::vector<std::string>{"fenster.ini"});
    set_read_only(file, false);
    EXPECT_FALSE(platform::write_protected(file));
    EXPECT_TRUE(platform::write_file_replace(file, "new"));
    EXPECT_EQ(text_of(file), "new");
}

// A folder that takes no new file (a protected game folder, one shared between accounts) with a file
// there that may be written: the file is written in place, longer or shorter than before, and nothing
// else appears. Without a file there, or with a read-only one, nothing can be written. The Windows
// build cannot take a folder's rights itself: tests/win/folder_without_room.sh makes the folder (with
// "fenster.ini" and a read-only "profile.txt") and names it in QEL_FOLDER_WITHOUT_ROOM.
namespace {

#ifdef _WIN32
// Windows checks every read and write against the ranges others hold, the holder's own other handles
// included, and fails them. Wine checks none (its reads and writes never ask its server), so a range
// lock over every byte a text can hold, taken through another handle, stands in for them here: it
// fails exactly where such a read would.
bool text_range_free(const std::string& file)
{
    FILE* f = platform::open_file(file, "rb");
    if (!f)
        return false;
    const int fd = _fileno(f);
    const bool free = _locking(fd, _LK_NBLCK, 0x7FFFFFFF) == 0;
    if (free)
        _locking(fd, _LK_UNLCK, 0x7FFFFFFF);
    std::fclose(f);
    return free;
}
#endif

void write_in_folder_without_room(const std::string& dir)
{
    const std::string file = platform::join_path(dir, "fenster.ini");
    const std::string pinned = platform::join_path(dir, "profile.txt");
    bool denied = false;
    EXPECT_EQ(platform::create_new_file(platform::join_path(dir, "probe"), &denied), nullptr);
    EXPECT_TRUE(denied) << "the folder must take no new file";
    {
        // No lock file can be made here: the file itself is held, and its holder still writes it.
        const platform::UpdateLock lock(file, 0);
        EXPECT_TRUE(lock.held());
        const platform::UpdateLock second(file, 0);
        EXPECT_FALSE(second.held()) << "two clients hold the lock at once";
        EXPECT_TRUE(second.busy());
#ifdef _WIN32
        EXPECT_TRUE(text_range_free(file)) << "the lock stands on the file's text";
#endif
        EXPECT_TRUE(platform::write_file_replace(file, "a=1\nb=2\nc=3\n"));
        const platform::UpdateLock none(platform::join_path(dir, "missing.txt"), 2000);
        EXPECT_FALSE(none.held());
        EXPECT_FALSE(none.busy()) << "nothing to hold, nothing to wait for";
    }
    EXPECT_EQ(text_of(file), "a=1\nb=2\nc=3\n");
    EXPECT_TRUE(platform::write_file_replace(file, "z=9\n"));
    EXPECT_EQ(text_of(file), "z=9\n") << "cut after the new text";
    EXPECT_FALSE(platform::write_file_replace(pinned, "new"));
    EXPECT_FALSE(platform::write_file_replace(platform::join_path(dir, "missing.txt"), "new"));
    EXPECT_EQ(text_of(pinned), "kept");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"fenster.ini", "profile.txt"}));
}

} // namespace

TEST(Files, FolderWithoutRoomIsWrittenInPlace)
{
#ifdef _WIN32
    const char* given = std::getenv("QEL_FOLDER_WITHOUT_ROOM");
    if (!given || !*given)
        GTEST_SKIP() << "runs under tests/win/folder_without_room.sh";
    write_in_folder_without_room(given);
#else
    ScratchDir scratch;
    const std::string dir = scratch.file("Guild Wars 2");
    ASSERT_TRUE(platform::create_directory(dir));
    const std::string file = platform::join_path(dir, "fenster.ini");
    const std::string pinned = platform::join_path(dir, "profile.txt");
    ASSERT_TRUE(platform::write_file_replace(file, "a=1\nb=2\n"));
    ASSERT_TRUE(platform::write_file_replace(pinned, "kept"));
    set_read_only(pinned, true);
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    {
        WithoutFileRights plain;
        if (!plain.active()) {
            chmod(dir.c_str(), 0755);
            GTEST_SKIP() << plain.why();
        }
        write_in_folder_without_room(dir);
    }
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(text_of(pinned), "kept");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"fenster.ini", "profile.txt"}));
#endif
}

// A file kept elsewhere behind a symbolic link (a synced folder), directly or through a second link
// with a relative target: the file the last link names gets the text and the links stay links. A link
// whose file does not exist yet gets it made where it points.
TEST(Files, LinkedFileIsWrittenWhereTheLinkPoints)
{
    ScratchDir scratch;
    const std::string synced = scratch.file("synced");
    const std::string addon = scratch.file("addon");
    ASSERT_TRUE(platform::create_directory(synced));
    ASSERT_TRUE(platform::create_directory(addon));
    const std::string target = platform::join_path(synced, "fenster.ini");
    const std::string hop = platform::join_path(synced, "current.ini");
    const std::string link = platform::join_path(addon, "fenster.ini");
    const std::string second = platform::join_path(addon, "profile.txt");
    ASSERT_TRUE(platform::write_file_replace(target, "old"));
    std::error_code ec;
    fs::create_symlink(native_path(target), native_path(link), ec);
    if (ec)
        GTEST_SKIP() << "no symbolic links here: " << ec.message();
    fs::create_symlink("fenster.ini", native_path(hop), ec); // relative: beside the link
    ASSERT_FALSE(ec) << ec.message();
    fs::create_symlink(native_path(hop), native_path(second), ec);
    ASSERT_FALSE(ec) << ec.message();

    EXPECT_TRUE(platform::write_file_replace(link, "new"));
    EXPECT_TRUE(fs::is_symlink(native_path(link))) << "the link was replaced by a plain file";
    EXPECT_EQ(text_of(target), "new");
    EXPECT_TRUE(platform::write_file_replace(second, "newer"));
    EXPECT_TRUE(fs::is_symlink(native_path(second)));
    EXPECT_TRUE(fs::is_symlink(native_path(hop)));
    EXPECT_EQ(text_of(target), "newer");
    EXPECT_EQ(names_in(addon), (std::vector<std::string>{"fenster.ini", "profile.txt"}));
    EXPECT_EQ(names_in(synced), (std::vector<std::string>{"current.ini", "fenster.ini"}));

#ifndef _WIN32
    const std::string dangling = platform::join_path(addon, "later.ini");
    fs::create_symlink("../synced/later.ini", native_path(dangling), ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_TRUE(platform::write_file_replace(dangling, "first"));
    EXPECT_TRUE(fs::is_symlink(native_path(dangling)));
    EXPECT_EQ(text_of(platform::join_path(synced, "later.ini")), "first");
#endif
}

#ifdef _WIN32
// The same for a link the Windows build cannot make itself (a link of the file system under Wine):
// tests/win/linked_settings.sh makes one and names it in QEL_OUTSIDE_LINK; skipped without it.
TEST(Files, LinkMadeOutsideIsWrittenWhereItPoints)
{
    const char* link = std::getenv("QEL_OUTSIDE_LINK");
    if (!link || !*link)
        GTEST_SKIP() << "runs under tests/win/linked_settings.sh";
    EXPECT_NE(platform::resolve_links(link), link);
    EXPECT_TRUE(platform::write_file_replace(link, "written through the link"));
    EXPECT_EQ(text_of(link), "written through the link");
}
#endif

// A reader that holds the file without letting it be replaced (a virus scanner, a second client
// reading it) for a moment: the replacement waits for it to let go instead of failing. The reader lets
// go 20 ms after the write began; on a machine so busy that it let go only after the write's bound, a
// failed write is what the bound asks, and the round is tried again.
TEST(Files, ReplaceWaitsForAReaderToLetGo)
{
    using Clock = std::chrono::steady_clock;
    ScratchDir scratch;
    const std::string file = scratch.file("fenster.ini");
    ASSERT_TRUE(platform::write_file_replace(file, "old"));
    std::string current = "old";
    int timely = 0;
    for (int round = 0; round < 40 && timely < 3; ++round) {
        SCOPED_TRACE(round);
        FILE* held = platform::open_file_unshared(file, "rb");
        ASSERT_NE(held, nullptr);
        std::atomic<Clock::rep> start{0};
        Clock::time_point let_go;
        std::thread reader([&] {
            while (start.load() == 0)
                std::this_thread::yield();
            std::this_thread::sleep_until(Clock::time_point(Clock::duration(start.load())) + std::chrono::milliseconds(20));
            std::fclose(held);
            let_go = Clock::now();
        });
        const std::string text = "text " + std::to_string(round);
        const auto began = Clock::now();
        start = began.time_since_epoch().count();
        const bool written = platform::write_file_replace(file, text);
        reader.join();
        const auto held_ms = std::chrono::duration_cast<std::chrono::milliseconds>(let_go - began).count();
        if (written)
            current = text;
        EXPECT_EQ(text_of(file), current);
        if (held_ms >= static_cast<long>(platform::k_replace_retry_ms) - 10)
            continue;
        ++timely;
        EXPECT_TRUE(written) << "the reader let go after " << held_ms << " ms";
        RecordProperty("held_ms_" + std::to_string(timely), static_cast<int>(held_ms));
    }
    EXPECT_EQ(timely, 3) << "the machine was too busy to let a reader go within the bound";

    // A reader that holds the file past the bound: the write gives up soon after the bound, not ten
    // times as late (the frame's autosave waits for it). The reader holds the file from before the
    // write began until after it returned; of five rounds the fastest counts, as a busy machine only
    // makes a round slower. Elsewhere a held file is replaced at once.
#ifdef _WIN32
    long fastest_ms = -1;
#endif
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        FILE* held = platform::open_file_unshared(file, "rb");
        ASSERT_NE(held, nullptr);
        const std::string text = "held " + std::to_string(round);
        const auto began = Clock::now();
        const bool written = platform::write_file_replace(file, text);
        const auto ended = Clock::now();
        std::fclose(held);
        if (written)
            current = text;
        EXPECT_EQ(text_of(file), current);
#ifdef _WIN32
        EXPECT_FALSE(written) << "the reader never let go";
        const long took_ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(ended - began).count());
        EXPECT_GE(took_ms, static_cast<long>(platform::k_replace_retry_ms) - 20) << "gave up before the bound";
        if (fastest_ms < 0 || took_ms < fastest_ms)
            fastest_ms = took_ms;
#else
        EXPECT_TRUE(written);
        (void)began;
        (void)ended;
#endif
    }
#ifdef _WIN32
    EXPECT_LT(fastest_ms, 10 * static_cast<long>(platform::k_replace_retry_ms))
        << "the write that gave up took " << fastest_ms << " ms at best";
    RecordProperty("gave_up_after_ms", static_cast<int>(fastest_ms));
#endif
    EXPECT_EQ(names_in(scratch.path), std::vector<std::string>{"fenster.ini"});
}

TEST(Files, ReadIsBounded)
{
    ScratchDir scratch;
    const std::string file = scratch.file("big.txt");
    ASSERT_TRUE(platform::write_file_replace(file, std::string(40000, 'x')));
    std::string back;
    ASSERT_TRUE(platform::read_file(file, back, 100));
    EXPECT_EQ(back.size(), 100u);
}

TEST(Files, JoinPath)
{
    const std::string joined = platform::join_path("dir", "name");
    EXPECT_EQ(joined, std::string("dir") + platform::k_path_separator + "name");
    EXPECT_EQ(platform::join_path("dir/", "name"), "dir/name");
    EXPECT_EQ(platform::join_path("", "name"), "name");
}

// The lock a client takes around its read, change and write of a shared file (platform::UpdateLock).
namespace {

using LockClock = std::chrono::steady_clock;

long ms_waited(LockClock::time_point began)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(LockClock::now() - began).count());
}

// What stands at the lock's name ("profile.txt.lock") before the first save.
enum class AtLockName { nothing, folder, read_only_file };

void plant_at_lock_name(const std::string& file, AtLockName at)
{
    const std::string name = file + ".lock";
    if (at == AtLockName::folder) {
        ASSERT_TRUE(platform::create_directory(name));
    }
    if (at == AtLockName::read_only_file) {
        ASSERT_TRUE(platform::write_file_replace(name, ""));
        set_read_only(name, true);
    }
}

} // namespace

// Something at the lock's name that cannot be the lock file stops no save. A read-only file there is
// held for reading instead, one client at a time as before, and kept. A folder there (left by a sync
// tool) cannot be held: nothing is, and nothing waits. The holder's own save still reads and writes
// the file.
TEST(Files, LockNameThatCannotBeTheLockFile)
{
    struct Case {
        const char* what;
        AtLockName at;
        bool held;
    };
    const Case cases[] = {
        {"a lock file", AtLockName::nothing, true},
        {"a folder at the lock's name", AtLockName::folder, false},
        {"a read-only file at the lock's name", AtLockName::read_only_file, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const std::string file = scratch.file("profile.txt");
        plant_at_lock_name(file, c.at);
        // A user's rights: root opens a read-only file for writing.
        WithoutFileRights plain;
        for (const bool first_save : {true, false}) {
            SCOPED_TRACE(first_save ? "no file yet" : "the file there");
            const auto began = LockClock::now();
            const platform::UpdateLock first(file, 2000);
            EXPECT_EQ(first.held(), c.held);
            EXPECT_FALSE(first.busy()) << "gave up after " << ms_waited(began) << " ms";
            const platform::UpdateLock second(file, 0);
            EXPECT_FALSE(second.held()) << "two clients hold the lock at once";
            EXPECT_EQ(second.busy(), c.held);
            const std::string text = first_save ? "A\t1\n" : "A\t1\nB\t2\n";
            EXPECT_TRUE(platform::write_file_replace(file, text)) << "the holder's own save";
            EXPECT_EQ(text_of(file), text);
        }
        {
            const platform::UpdateLock again(file, 0);
            EXPECT_EQ(again.held(), c.held) << "not let go";
        }
        std::vector<std::string> left = {"profile.txt"};
        if (c.at != AtLockName::nothing)
            left.push_back("profile.txt.lock");
        EXPECT_EQ(names_in(scratch.path), left);
        EXPECT_EQ(platform::stat_file(file + ".lock").is_directory, c.at == AtLockName::folder);
        if (c.at == AtLockName::read_only_file) {
            EXPECT_TRUE(platform::write_protected(file + ".lock"));
            set_read_only(file + ".lock", false);
        }
    }
}

// A client waiting for the lock while its holder saves, lets go and takes it again for its next save
// (the frame's autosave right after a store): the waiter has the old lock file open and gets it once
// it is let go, but that file is no longer the one at the name, which the holder's next save holds
// now. At most one of them may hold the lock.
TEST(Files, WaiterAndTheHoldersNextSaveNeverBothHold)
{
    ScratchDir scratch;
    const std::string file = scratch.file("profile.txt");
    ASSERT_TRUE(platform::write_file_replace(file, "A\t1\n"));
    std::optional<platform::UpdateLock> holder(std::in_place, file, 0);
    ASSERT_TRUE(holder->held());
    std::atomic<int> waiter_holds{0};
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        const platform::UpdateLock lock(file, 20000);
        waiter_holds = lock.held() ? 1 : -1;
        while (!done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // The waiter tries (and keeps the lock file open) while the holder saves.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(waiter_holds.load(), 0) << "got the lock while it was held";
    EXPECT_TRUE(platform::write_file_replace(file, "A\t1\nB\t2\n"));
    holder.reset();
    {
        const platform::UpdateLock next(file, 0);
        if (next.held()) {
            // A waiter that takes the old file does so at its next try, a millisecond on.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(waiter_holds.load(), 0) << "the waiter and the next save both hold the lock";
        } else {
            EXPECT_TRUE(next.busy()) << "the waiter came first: the next save must wait";
        }
    }
    // Let go: the waiter gets it now.
    const auto began = LockClock::now();
    while (waiter_holds.load() == 0 && ms_waited(began) < 30000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(waiter_holds.load(), 1);
    done = true;
    waiter.join();
    EXPECT_EQ(names_in(scratch.path), std::vector<std::string>{"profile.txt"}) << "a lock file left behind";
}

// The wait's bound: a holder that keeps the lock past it makes the lock give up, not before the bound
// and not many times later (a store that should give up after half a second must not freeze the meter
// for ten); a holder that lets go within it hands the lock on; with 0, one try and no wait. Of three
// rounds the fastest counts, as a busy machine only makes a round slower. Windows' tick count may run
// up to one tick (16 ms) behind the clock measured here.
TEST(Files, LockWaitsForItsBound)
{
    ScratchDir scratch;
    const std::string file = scratch.file("profile.txt");
    ASSERT_TRUE(platform::write_file_replace(file, "A\t1\n"));
    constexpr uint32_t bound_ms = 150;
    {
        const platform::UpdateLock holder(file, 0);
        ASSERT_TRUE(holder.held());
        const platform::UpdateLock at_once(file, 0);
        EXPECT_TRUE(at_once.busy());
        long fastest_ms = -1;
        for (int round = 0; round < 3; ++round) {
            const auto began = LockClock::now();
            const platform::UpdateLock waiting(file, bound_ms);
            const long took_ms = ms_waited(began);
            EXPECT_TRUE(waiting.busy());
            EXPECT_FALSE(waiting.held());
            EXPECT_GE(took_ms, static_cast<long>(bound_ms) - 16) << "gave up before the bound";
            if (fastest_ms < 0 || took_ms < fastest_ms)
                fastest_ms = took_ms;
        }
        EXPECT_LT(fastest_ms, 10 * static_cast<long>(bound_ms)) << "gave up after " << fastest_ms << " ms at best";
        RecordProperty("gave_up_after_ms", static_cast<int>(fastest_ms));
    }
    // Lets go 100 ms after the other began to wait; on a machine so slow that the wait began only
    // after that, the lock is free at the first try and the round shows nothing, but fails nothing.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::optional<platform::UpdateLock> holder(std::in_place, file, 0);
        ASSERT_TRUE(holder->held());
        std::thread letting_go([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            holder.reset();
        });
        const platform::UpdateLock waiting(file, 20000);
        letting_go.join();
        EXPECT_TRUE(waiting.held()) << "the holder let go within the wait";
        EXPECT_FALSE(waiting.busy());
    }
    {
        const platform::UpdateLock free_at_once(file, 0);
        EXPECT_TRUE(free_at_once.held());
    }
    EXPECT_EQ(names_in(scratch.path), std::vector<std::string>{"profile.txt"});
}

// Two clients that run under two Wine servers (two launchers, each with its own prefix) on one add-on
// folder: each sees only its own server's opens, so the lock must be one the system holds.
// tests/win/two_servers_lock.sh runs this once in each prefix, "hold" and "wait", on one folder named in
// QEL_LOCK_FOLDER, with markers there for the steps: once with a lock file, once in the folder "no room"
// there, which takes no new file, so that "fenster.ini" itself is held. (A read-only file at the lock's
// name is held for reading only, which Wine passes on as a lock both may share: not tried here.)
TEST(Files, LockSeenByAClientOfAnotherWineServer)
{
    const char* role = std::getenv("QEL_LOCK_ROLE");
    const char* folder = std::getenv("QEL_LOCK_FOLDER");
    if (!role || !folder || !*folder)
        GTEST_SKIP() << "runs under tests/win/two_servers_lock.sh";
    const std::string dir = folder;
    auto mark = [&](const std::string& name) {
        ASSERT_TRUE(platform::write_file_replace(platform::join_path(dir, name), name));
    };
    auto await = [&](const std::string& name) {
        // Seen once is enough: the marker is never taken away.
        const auto began = LockClock::now();
        while (!platform::stat_file(platform::join_path(dir, name)).exists) {
            if (ms_waited(began) >= 120000)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    const std::string room = platform::join_path(dir, "no room");
    for (const std::string round : {"-lock-file", "-no-room"}) {
        SCOPED_TRACE(round);
        const std::string file =
            round == "-no-room" ? platform::join_path(room, "fenster.ini") : platform::join_path(dir, "profile.txt");
        if (std::string(role) == "hold") {
            ASSERT_TRUE(platform::write_file_replace(file, "a=1\n"));
            // The other client may still be letting go of the last round's lock.
            std::optional<platform::UpdateLock> lock(std::in_place, file, 60000);
            ASSERT_TRUE(lock->held());
            mark("held" + round);
            ASSERT_TRUE(await("tried" + round));
            lock.reset();
            ASSERT_TRUE(await("done" + round));
        } else {
            ASSERT_TRUE(await("held" + round));
            {
                const platform::UpdateLock lock(file, 0);
                EXPECT_FALSE(lock.held()) << "both clients hold the lock";
                EXPECT_TRUE(lock.busy());
            }
            mark("tried" + round);
            const platform::UpdateLock lock(file, 60000);
            EXPECT_TRUE(lock.held()) << "not handed on when the other let go";
            mark("done" + round);
        }
    }
}

// Two programs saving one file at once (two game clients on one add-on folder), here two threads, with
// a third reading all the while: every read sees one writer's whole text, never a mix, and never fails.
TEST(Files, TwoWritersAtOnceNeverTearTheFile)
{
    ScratchDir scratch;
    const std::string file = scratch.file("fenster.ini");
    const std::string texts[2] = {std::string(40000, 'a') + "\n", std::string(56000, 'b') + "\n"};
    ASSERT_TRUE(platform::write_file_replace(file, texts[0]));
    constexpr int k_rounds = 400;
    std::atomic<int> writing{2};
    std::atomic<int> written[2] = {0, 0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < k_rounds; ++i)
                if (platform::write_file_replace(file, texts[w]))
                    ++written[w];
            --writing;
        });
    int reads = 0, torn = 0, unreadable = 0;
    std::string back;
    while (writing.load() > 0) {
        ++reads;
        if (!platform::read_file(file, back))
            ++unreadable;
        else if (back != texts[0] && back != texts[1])
            ++torn;
    }
    for (std::thread& t : writers)
        t.join();
    RecordProperty("reads", reads);
    RecordProperty("torn", torn);
    RecordProperty("unreadable", unreadable);
    std::printf("two writers: %d reads, %d torn, %d unreadable; %d and %d of %d writes done\n", reads, torn, unreadable,
                written[0].load(), written[1].load(), k_rounds);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(unreadable, 0) << "of " << reads << " reads";
    EXPECT_GT(written[0].load(), 0);
    EXPECT_GT(written[1].load(), 0);
    EXPECT_TRUE(text_of(file) == texts[0] || text_of(file) == texts[1]);
    EXPECT_EQ(names_in(scratch.path), std::vector<std::string>{"fenster.ini"}) << "a temporary file left behind";
}

// Lines appended to a file that ends in a cut line start on a line of their own.
TEST(Files, AppendedLinesNeverContinueACutLine)
{
    ScratchDir scratch;
    const std::string file = scratch.file("skillicons.txt");
    ASSERT_TRUE(platform::append_lines(file, "1\tone\n"));
    ASSERT_TRUE(platform::append_lines(file, "2\ttwo\n"));
    EXPECT_EQ(text_of(file), "1\tone\n2\ttwo\n");
    ASSERT_TRUE(platform::write_file_replace(file, "1\tone\n2\tt"));
    ASSERT_TRUE(platform::append_lines(file, "3\tthree\n"));
    EXPECT_EQ(text_of(file), "1\tone\n2\tt\n3\tthree\n");
}

#ifndef _WIN32
// A full disk: a small file system of its own (needs the right to mount one; skipped without it). The
// append that does not fit leaves nothing of itself behind.
TEST(Files, AppendOnAFullDiskLeavesNoCutLine)
{
    ScratchDir scratch;
    const std::string disk = scratch.file("disk");
    ASSERT_TRUE(platform::create_directory(disk));
    if (mount("kestrix-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    const std::string file = platform::join_path(disk, "skillicons.txt");
    const std::string first = "1\t/file/AB12/2.png\n";
    ASSERT_TRUE(platform::append_lines(file, first));
    // Fill the rest of the disk: what is left is the room in the index's last block.
    if (FILE* f = platform::create_new_file(platform::join_path(disk, "filler"))) {
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    std::string lines;
    for (int id = 100; lines.size() < 8192; ++id)
        lines += std::to_string(id) + "\t/file/ABCDEF0123456789/" + std::to_string(id) + ".png\n";
    EXPECT_FALSE(platform::append_lines(file, lines)) << "more than the disk holds";
    EXPECT_EQ(text_of(file), first) << "the part that fitted stayed behind";
    EXPECT_TRUE(platform::append_lines(file, "2\t/file/AB12/3.png\n")) << "what fits still goes in";
    EXPECT_EQ(text_of(file), first + "2\t/file/AB12/3.png\n");
}
#endif
