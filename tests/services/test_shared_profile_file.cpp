// "profile.txt" and "fenster.ini" shared by two game clients on one add-on folder: this test's add-on
// is one client, a second process of this program (SharedProfileFile.OtherClient, started with the
// folder and one action) is the other. Whatever the other saved or deleted between two saves of ours
// stays so; a name saved by both keeps the later save; our deletes stay deleted; a file cut short
// or a failed write of ours deletes nothing; saves at the same moment wait for each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <set>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

#include "core/addon_state.h"
#include "core/settings.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "services/profile_text.h"
#include "services/saved_profiles.h"
#include "tests/support/fixtures.h"
#include "tests/support/profile_lines.h"
#include "tests/support/second_process.h"

namespace {

constexpr const char* k_other_env = "QEL_OTHER_CLIENT";
constexpr const char* k_other_dir_env = "QEL_OTHER_CLIENT_DIR";

std::string text(int top) { return "QEL-PROFIL 2;top=" + std::to_string(top); }

// Frames, each after the autosave's delay, until the change is saved (a first frame changes
// settings of its own, which then wait their delay too).
void autosave(TestLoader* loader)
{
    for (int i = 0; i < 5 && g_settings_dirty; ++i) {
        platform::manual_clock().advance(k_settings_autosave_delay_ms + 1);
        test_loader_frame(loader);
    }
    EXPECT_EQ(g_settings_dirty, 0) << "not saved";
}

// A marker beside the add-on folder: the two clients tell each other where they stand by it.
std::string marker(const std::string& addon_dir, const char* name)
{
    return platform::join_path(addon_dir, std::string("..") + platform::k_path_separator + name);
}

void put_marker(const std::string& path)
{
    if (FILE* f = platform::open_file(path, "wb"))
        std::fclose(f);
}

// Waits (real time) for the marker; false after a minute, for a client that never got there.
bool wait_for_marker(const std::string& path)
{
    for (int i = 0; i < 60000; ++i) {
        if (platform::stat_file(path).exists)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Waits (real time) until the file there can be read (a file just renamed into place may not be
// open to others yet under Wine); false after a minute.
bool read_when_there(const std::string& path, std::string& out)
{
    for (int i = 0; i < 60000; ++i) {
        if (platform::stat_file(path).exists && platform::read_file(path, out))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class SharedProfileFile : public LoadedAddon {
protected:
    void SetUp() override
    {
        LoadedAddon::SetUp();
        const char* other_dir = std::getenv(k_other_dir_env);
        if (other_dir && *other_dir)
            loader->addon_dir = other_dir;
        load();
        g_saved_profiles.clear();
        g_profiles_loaded = 0;
        g_saved_profile_selection = -1;
    }
    static std::string file_text()
    {
        std::string out;
        platform::read_file(saved_profiles_path(), out);
        return out;
    }
    static std::string profile_lines() { return profile_lines_of(file_text()); }
    static std::string list_text()
    {
        std::string out;
        for (const SavedProfile& p : g_saved_profiles)
            out += p.name + "\t" + p.text + "\n";
        return out;
    }
    // The other client, a process of its own on our folder: loads, does `action`, exits. Started
    // without waiting for it; second_process_ends waits and gives its exit status.
    intptr_t start_other_client(const std::string& action)
    {
        set_environment_variable(k_other_dir_env, g_addon_dir);
        const intptr_t process = start_second_process("SharedProfileFile.OtherClient", k_other_env, action);
        set_environment_variable(k_other_dir_env, "");
        return process;
    }
    void other_client(const std::string& action)
    {
        ASSERT_EQ(second_process_ends(start_other_client(action)), 0) << "the other client failed: " << action;
    }
    // The other client kept running for many actions (a program start for each would make a case
    // run for every byte of a file take minutes under Wine): it waits for "command-N" beside the
    // folder, loads the list afresh as a client started now would, does the action and answers
    // with "answer-N" (0: done without a fault).
    struct ServedClient {
        SharedProfileFile* test = nullptr;
        std::string folder; // the add-on folder, which the commands stand beside
        intptr_t process = -1;
        int sent = 0;
        ~ServedClient()
        {
            if (process != -1)
                test->serve("quit");
        }
    };
    ServedClient served;
    void start_served_client()
    {
        served.test = this;
        served.folder = g_addon_dir;
        served.process = start_other_client("serve");
        ASSERT_NE(served.process, -1);
    }
    bool serve(const std::string& action)
    {
        const int n = ++served.sent;
        const std::string command = marker(served.folder, ("command-" + std::to_string(n)).c_str());
        const std::string answer = marker(served.folder, ("answer-" + std::to_string(n)).c_str());
        if (!platform::write_file_replace(command, action))
            return false;
        if (action == "quit") {
            const int status = second_process_ends(served.process);
            served.process = -1;
            return status == 0;
        }
        std::string said;
        const bool answered = read_when_there(answer, said);
        platform::delete_file(answer);
        return answered && said == "0";
    }
};

// The other client's store ("store NAME TOP") or delete ("delete NAME").
void other_client_action(const std::vector<std::string>& words)
{
    if (words[0] == "store" && words.size() == 3) {
        EXPECT_GE(store_saved_profile(words[1], text(std::atoi(words[2].c_str()))), 0);
    } else if (words[0] == "delete" && words.size() == 2) {
        int32_t index = -1;
        for (size_t i = 0; i < g_saved_profiles.size(); ++i)
            if (g_saved_profiles[i].name == words[1])
                index = static_cast<int32_t>(i);
        ASSERT_GE(index, 0) << words[1] << " is not in the list";
        delete_saved_profile(index);
    } else {
        FAIL() << "no such action: " << words[0];
    }
    EXPECT_EQ(g_saved_profiles_written, 1) << "the other client's write failed";
}

} // namespace

// The other client's part: "store NAME TOP" or "delete NAME" (TAB-separated) in QEL_OTHER_CLIENT,
// or "serve" for many of them.
TEST_F(SharedProfileFile, OtherClient)
{
    const char* action = std::getenv(k_other_env);
    if (!action || !*action)
        GTEST_SKIP() << "started by the other cases of this suite";
    std::vector<std::string> words;
    for (std::string rest = action;;) {
        const size_t tab = rest.find('\t');
        words.push_back(rest.substr(0, tab));
        if (tab == std::string::npos)
            break;
        rest.erase(0, tab + 1);
    }
    load_saved_profiles(); // the block reads the list when it is first shown
    if (words[0] == "serve") {
        for (int n = 1;; ++n) {
            const std::string command = marker(g_addon_dir, ("command-" + std::to_string(n)).c_str());
            std::string next;
            ASSERT_TRUE(read_when_there(command, next));
            platform::delete_file(command);
            if (next == "quit")
                return;
            g_profiles_loaded = 0;
            load_saved_profiles();
            words.clear();
            for (std::string rest = next;;) {
                const size_t tab = rest.find('\t');
                words.push_back(rest.substr(0, tab));
                if (tab == std::string::npos)
                    break;
                rest.erase(0, tab + 1);
            }
            other_client_action(words);
            ASSERT_TRUE(platform::write_file_replace(marker(g_addon_dir, ("answer-" + std::to_string(n)).c_str()),
                                                     HasFailure() ? "1" : "0"));
        }
    }
    if (words[0] == "hold" || words[0] == "crash") {
        // In the midst of a save: the file held, as a store holds it between its read and its write
        // ("hold settings": "fenster.ini", as a settings save holds it).
        const bool settings = words.size() == 2 && words[1] == "settings";
        const platform::UpdateLock lock(settings ? g_settings_path : saved_profiles_path(),
                                        settings ? k_settings_lock_wait_ms : k_saved_profiles_lock_wait_ms);
        ASSERT_TRUE(lock.held());
        put_marker(marker(g_addon_dir, "ready"));
        if (words[0] == "crash")
            std::_Exit(3); // nothing let go by the program itself
        ASSERT_TRUE(wait_for_marker(marker(g_addon_dir, "release")));
        return;
    }
    if (words[0] == "race" && words.size() == 3) {
        // Stores of its own names at the rate a loop makes them, then deletes every second one,
        // while our client does the same.
        put_marker(marker(g_addon_dir, "ready"));
        const int n = std::atoi(words[2].c_str());
        for (int i = 0; i < n; ++i)
            EXPECT_GE(store_saved_profile(words[1] + std::to_string(i), text(i)), 0);
        for (int i = 0; i < n; i += 2)
            for (size_t at = 0; at < g_saved_profiles.size(); ++at)
                if (g_saved_profiles[at].name == words[1] + std::to_string(i)) {
                    delete_saved_profile(static_cast<int32_t>(at));
                    break;
                }
        // A save that found the file held past the wait lives on in memory until the next one: this
        // client ends now, so it saves until one is written.
        for (int i = 0; i < 100 && !g_saved_profiles_written; ++i) {
            store_saved_profile(words[1] + "1", text(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(g_saved_profiles_written, 1);
        return;
    }
    if (words[0] == "save-set" && words.size() == 3) {
        // Rounds of a settings save caught in its midst: the file held, read, one setting changed
        // (KEY to 10 plus the round) and only then, after a while, written, as a save on a slow disk
        // does. Our client saves in that while; it waits for the write of each round before its next.
        const int n = std::atoi(words[2].c_str());
        for (int round = 1; round <= n; ++round) {
            std::string text;
            {
                const platform::UpdateLock lock(g_settings_path, k_settings_lock_wait_ms);
                ASSERT_TRUE(lock.held());
                ASSERT_TRUE(read_settings_file(g_settings_path));
                ASSERT_TRUE(apply_setting_line(words[1].c_str(), std::to_string(10 + round).c_str()));
                format_settings_file(text);
                put_marker(marker(g_addon_dir, ("ready-" + std::to_string(round)).c_str()));
                // Well within our save's wait for the lock, so that it never gives up on it.
                std::this_thread::sleep_for(std::chrono::milliseconds(k_settings_lock_wait_ms / 5));
                ASSERT_TRUE(platform::write_file_replace(g_settings_path, text));
            }
            ASSERT_TRUE(wait_for_marker(marker(g_addon_dir, ("saved-" + std::to_string(round)).c_str())));
        }
        return;
    }
    if (words[0] == "set" && words.size() == 3) {
        // A setting changed as the options do it; the frame's autosave writes it.
        ASSERT_TRUE(apply_setting_line(words[1].c_str(), words[2].c_str()));
        mark_settings_dirty();
        autosave(loader);
        return;
    }
    other_client_action(words);
}

// Each case: the file at the start, then our client reads it, then the steps in order ("we" are the
// add-on in this process, "they" the other process; a failing step of ours finds the file not to be
// written, its change kept in memory; "gone" is the file removed by hand, or its synced drive not
// mounted for a while; "cut" leaves the file's first bytes, as a writer stopped midway or a sync
// tool's partial copy does: as many as the step says, or the case runs once for every byte the file
// can be cut at, line ends included), then the file's profiles and our list at the end (for a case cut at every byte, in any order).
TEST_F(SharedProfileFile, SavesAndDeletesOfBothClientsStay)
{
    enum class Who { we, we_failing, they, gone, cut };
    struct Step {
        Who who;
        std::string action; // as for OtherClient
    };
    struct Case {
        const char* what;
        std::string before;
        std::vector<Step> steps;
        std::string after;
    };
    const std::string x1 = "X\t" + text(1) + "\n", x2 = "X\t" + text(2) + "\n", x3 = "X\t" + text(3) + "\n";
    const std::string y = "Y\t" + text(5) + "\n", z = "Z\t" + text(6) + "\n";
    const Who we = Who::we, they = Who::they, failing = Who::we_failing, gone = Who::gone, cut = Who::cut;
    const std::string x4 = "X\t" + text(4) + "\n", w = "W\t" + text(7) + "\n";
    const std::string v = "V\t" + text(8) + "\n";
    // Three profiles, as a hand-made file (or an older add-on) holds them, or as our client writes
    // them before the cut; a cut in a text mostly leaves a text that still reads.
    std::string three;
    for (int i = 0; i < 3; ++i)
        three += "P" + std::to_string(i) + "\t" + text(100 + i) + "\n";
    auto without = [](const std::string& list, const std::string& name) {
        const size_t at = list.find(name + "\t");
        return list.substr(0, at) + list.substr(list.find('\n', at) + 1);
    };
    const Case cases[] = {
        {"both add a profile", "", {{they, "store\tY\t5"}, {we, "store\tZ\t6"}}, y + z},
        {"they change one, we add", x1, {{they, "store\tX\t2"}, {we, "store\tY\t5"}}, x2 + y},
        {"both save one name, ours later", x1, {{they, "store\tX\t2"}, {we, "store\tX\t3"}}, x3},
        {"both save one name, theirs later", x1, {{we, "store\tX\t3"}, {they, "store\tX\t2"}, {we, "store\tY\t5"}},
         x2 + y},
        {"they delete, we add", x1 + y, {{they, "delete\tX"}, {we, "store\tZ\t6"}}, y + z},
        {"we delete, they had added", x1, {{they, "store\tY\t5"}, {we, "delete\tX"}}, y},
        {"we delete what they changed", x1 + y, {{they, "store\tX\t2"}, {we, "delete\tX"}}, y},
        {"they save again what we deleted", x1 + y, {{we, "delete\tX"}, {they, "store\tX\t2"}, {we, "store\tZ\t6"}},
         y + x2 + z},
        {"our unwritten change", x1, {{failing, "store\tX\t3"}, {they, "store\tY\t5"}, {we, "store\tZ\t6"}},
         x3 + y + z},
        {"our unwritten delete", x1, {{failing, "delete\tX"}, {they, "store\tY\t5"}, {we, "store\tZ\t6"}}, y + z},
        // No other client removes the file (an empty list is still a file): ours stays whole.
        {"the file gone meanwhile", x1 + y, {{gone, ""}, {we, "store\tZ\t6"}}, x1 + y + z},
        {"our unwritten new entry", x1, {{failing, "store\tZ\t6"}, {they, "store\tY\t5"}, {we, "store\tW\t7"}},
         x1 + y + z + w},
        {"they delete the last while our new entry is unwritten", x1 + y,
         {{failing, "store\tZ\t6"}, {they, "delete\tY"}, {we, "store\tW\t7"}}, x1 + z + w},
        {"both add one name, ours unwritten", x1, {{failing, "store\tZ\t6"}, {they, "store\tZ\t7"}, {we, "store\tW\t7"}},
         x1 + z + w},
        {"we delete after their delete", x1 + y + z, {{they, "delete\tX"}, {we, "delete\tY"}}, z},
        // A hand-edited file: each X an entry of its own (the delete takes the last X).
        {"a name twice, our unwritten delete of the second", x1 + x4 + y,
         {{failing, "delete\tX"}, {they, "store\tW\t7"}, {we, "store\tZ\t6"}}, x1 + y + w + z},
        // A cut file tells of no delete and no change: the list stays, written whole by our next
        // save, which the other client then reads.
        {"the hand-made file cut", three, {{cut, ""}, {we, "delete\tP1"}, {we, "store\tV\t8"}},
         without(three, "P1") + v},
        {"our file cut", three, {{we, "store\tZ\t6"}, {cut, ""}, {we, "store\tV\t8"}}, three + z + v},
        {"our file with a delete cut", three, {{we, "delete\tP2"}, {cut, ""}, {we, "delete\tP1"}, {we, "store\tV\t8"}},
         without(without(three, "P2"), "P1") + v},
        // A client started while the file is cut writes what it found: the other keeps the rest.
        {"they start on our cut file", three,
         {{we, "store\tZ\t6"}, {cut, ""}, {they, "store\tW\t7"}, {we, "store\tV\t8"}}, three + z + w + v},
    };
    start_served_client();
    auto sorted_lines = [](const std::string& all) {
        std::vector<std::string> out;
        for (size_t at = 0; at < all.size();) {
            const size_t nl = std::min(all.find('\n', at), all.size());
            out.push_back(all.substr(at, nl + 1 - at));
            at = nl + 1;
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool every_byte = false;
        for (const Step& step : c.steps)
            every_byte = every_byte || (step.who == Who::cut && step.action.empty());
        for (size_t cut_at = 0;; ++cut_at) {
            SCOPED_TRACE(every_byte ? "cut after " + std::to_string(cut_at) + " bytes" : std::string());
            bool past_the_end = false;
            if (c.before.empty())
                platform::delete_file(saved_profiles_path());
            else
                ASSERT_TRUE(platform::write_file_replace(saved_profiles_path(), c.before));
            g_profiles_loaded = 0;
            load_saved_profiles();
            for (const Step& step : c.steps) {
                if (step.who == Who::they) {
                    ASSERT_TRUE(serve(step.action)) << "the other client failed: " << step.action;
                    continue;
                }
                if (step.who == Who::gone) {
                    ASSERT_TRUE(platform::delete_file(saved_profiles_path()));
                    continue;
                }
                if (step.who == Who::cut) {
                    const std::string whole = file_text();
                    const size_t keep = every_byte ? cut_at : static_cast<size_t>(std::atoi(step.action.c_str()));
                    if (keep >= whole.size()) {
                        past_the_end = true;
                        break;
                    }
                    ASSERT_TRUE(platform::write_file_replace(saved_profiles_path(), whole.substr(0, keep)));
                    continue;
                }
                // A folder where our next temporary file would go fails our write.
                const std::string blocker = platform::next_temporary_path(saved_profiles_path(), ".tmp");
                if (step.who == Who::we_failing) {
                    ASSERT_TRUE(platform::create_directory(blocker));
                }
                const size_t tab = step.action.find('\t');
                const std::string verb = step.action.substr(0, tab);
                std::string name = step.action.substr(tab + 1);
                if (verb == "store") {
                    const size_t tab2 = name.find('\t');
                    const int top = std::atoi(name.c_str() + tab2 + 1);
                    name.resize(tab2);
                    const int32_t index = store_saved_profile(name, text(top));
                    ASSERT_GE(index, 0);
                    EXPECT_EQ(g_saved_profiles[static_cast<size_t>(index)].name, name) << "the index is of the list as it stands";
                } else {
                    int32_t index = -1;
                    for (size_t i = 0; i < g_saved_profiles.size(); ++i)
                        if (g_saved_profiles[i].name == name)
                            index = static_cast<int32_t>(i);
                    ASSERT_GE(index, 0);
                    g_saved_profile_selection = index;
                    EXPECT_EQ(delete_saved_profile(index), step.who == Who::we);
                    EXPECT_EQ(g_saved_profile_selection, -1);
                }
                EXPECT_EQ(g_saved_profiles_written, step.who == Who::we ? 1 : 0);
                if (step.who == Who::we_failing) {
                    EXPECT_EQ(g_toast_text, translate("Profil-Liste konnte nicht gespeichert werden"));
                    std::error_code ec;
                    std::filesystem::remove(blocker, ec);
                }
            }
            if (past_the_end)
                break;
            if (every_byte) {
                EXPECT_EQ(sorted_lines(profile_lines()), sorted_lines(c.after));
                EXPECT_EQ(sorted_lines(list_text()), sorted_lines(c.after)) << "our list";
            } else {
                EXPECT_EQ(profile_lines(), c.after);
                EXPECT_EQ(list_text(), c.after) << "our list";
            }
            // One byte that fails is enough to see.
            if (!every_byte || HasFailure())
                break;
        }
    }
    EXPECT_TRUE(serve("quit")) << "the other client failed";
}

// The selection follows its entry when the other client's save moves it, and goes with an entry
// the other client deleted.
TEST_F(SharedProfileFile, SelectionFollowsItsEntry)
{
    ASSERT_TRUE(platform::write_file_replace(saved_profiles_path(), "X\t" + text(1) + "\nY\t" + text(5) + "\n"));
    load_saved_profiles();
    g_saved_profile_selection = 1;
    other_client("delete\tX");
    ASSERT_EQ(store_saved_profile("W", text(9)), 1);
    EXPECT_EQ(g_saved_profile_selection, 0) << "Y moved up";
    other_client("delete\tY");
    store_saved_profile("V", text(8));
    EXPECT_EQ(g_saved_profile_selection, -1) << "the other client deleted the selected profile";
    EXPECT_EQ(list_text(), "W\t" + text(9) + "\nV\t" + text(8) + "\n");
}

// A profile pasted in both clients within the same minute gets the same "Importiert" name: ours,
// pasted later, takes the next free name instead of replacing theirs.
TEST_F(SharedProfileFile, PastedProfileKeepsTheOtherClientsImport)
{
    load_saved_profiles();
    const platform::LocalTime t = platform::local_time();
    char when[32];
    std::snprintf(when, sizeof when, "%02d.%02d. %02d:%02d", t.day, t.month, t.hour, t.minute);
    const std::string theirs = translate("Importiert") + " " + when;
    other_client("store\t" + theirs + "\t7");
    const std::string pasted = build_profile_text();
    g_pending_profile_text = pasted;
    g_pending_profile_apply = 1;
    g_pending_profile_from_paste = 1;
    serve_profile_requests();
    const std::string file = profile_lines();
    EXPECT_EQ(file.rfind(theirs + "\t" + text(7) + "\n", 0), 0u) << file;
    ASSERT_EQ(g_saved_profiles.size(), 2u) << file;
    EXPECT_EQ(g_saved_profiles[1].text, pasted);
    EXPECT_NE(g_saved_profiles[1].name, theirs);
    EXPECT_EQ(g_saved_profile_selection, 1);
}

// Both clients storing and deleting at once, each save of one between the other's read and write
// many times over: every profile either stored stays, and nothing either deleted comes back.
TEST_F(SharedProfileFile, SavesAtOnceLoseNothing)
{
    constexpr int n = 24; // two rounds of both and a third still below the cap of 100
    load_saved_profiles();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::error_code ec;
        std::filesystem::remove(marker(g_addon_dir, "ready"), ec);
        const std::string theirs = "T" + std::to_string(round) + "-", ours = "O" + std::to_string(round) + "-";
        const intptr_t other = start_other_client("race\t" + theirs + "\t" + std::to_string(n));
        ASSERT_NE(other, -1);
        ASSERT_TRUE(wait_for_marker(marker(g_addon_dir, "ready")));
        for (int i = 0; i < n; ++i)
            ASSERT_GE(store_saved_profile(ours + std::to_string(i), text(i)), 0);
        for (int i = 0; i < n; i += 2)
            for (size_t at = 0; at < g_saved_profiles.size(); ++at)
                if (g_saved_profiles[at].name == ours + std::to_string(i)) {
                    delete_saved_profile(static_cast<int32_t>(at));
                    break;
                }
        ASSERT_EQ(second_process_ends(other), 0);
    }
    // Written once more with the other client gone: a save of ours that found the file held and
    // waited in vain is in this one.
    ASSERT_GE(store_saved_profile("Q", text(1)), 0);
    ASSERT_EQ(g_saved_profiles_written, 1);
    std::multiset<std::string> want{"Q\t" + text(1) + "\n"};
    for (int round = 0; round < 3; ++round)
        for (const char* who : {"T", "O"})
            for (int i = 1; i < n; i += 2)
                want.insert(who + std::to_string(round) + "-" + std::to_string(i) + "\t" + text(i) + "\n");
    auto lines_of = [](const std::string& all) {
        std::multiset<std::string> out;
        for (size_t at = 0; at < all.size();) {
            const size_t nl = all.find('\n', at);
            out.insert(all.substr(at, nl + 1 - at));
            at = nl + 1;
        }
        return out;
    };
    const std::multiset<std::string> in_file = lines_of(profile_lines());
    std::vector<std::string> missing, extra;
    std::set_difference(want.begin(), want.end(), in_file.begin(), in_file.end(), std::back_inserter(missing));
    std::set_difference(in_file.begin(), in_file.end(), want.begin(), want.end(), std::back_inserter(extra));
    EXPECT_EQ(missing.size(), 0u) << "lost: " << (missing.empty() ? "" : missing.front());
    EXPECT_EQ(extra.size(), 0u) << "back or twice: " << (extra.empty() ? "" : extra.front());
    EXPECT_EQ(lines_of(list_text()), in_file) << "our list";
}

// The other client in the midst of a save holds the file: our store waits, then says the list was
// not saved and keeps the profile for the next save. A client that crashed holding it holds nothing.
TEST_F(SharedProfileFile, FileHeldByTheOtherClient)
{
    ASSERT_TRUE(platform::write_file_replace(saved_profiles_path(), "X\t" + text(1) + "\n"));
    load_saved_profiles();
    const intptr_t holder = start_other_client("hold");
    ASSERT_NE(holder, -1);
    ASSERT_TRUE(wait_for_marker(marker(g_addon_dir, "ready")));
    g_toast_text.clear();
    EXPECT_EQ(store_saved_profile("Y", text(5)), 1);
    EXPECT_EQ(g_saved_profiles_written, 0);
    // The write waits, tried again frame by frame until the wait is over.
    EXPECT_EQ(g_saved_profiles_write_waiting, 1);
    for (int i = 0; i < 6000 && g_saved_profiles_write_waiting; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        serve_saved_profiles_write();
    }
    EXPECT_EQ(g_saved_profiles_write_waiting, 0);
    EXPECT_EQ(g_toast_text, translate("Profil-Liste konnte nicht gespeichert werden"));
    EXPECT_EQ(file_text(), "X\t" + text(1) + "\n") << "written while the other held the file";
    put_marker(marker(g_addon_dir, "release"));
    ASSERT_EQ(second_process_ends(holder), 0);
    EXPECT_EQ(store_saved_profile("Z", text(6)), 2);
    EXPECT_EQ(g_saved_profiles_written, 1);
    EXPECT_EQ(profile_lines(), "X\t" + text(1) + "\nY\t" + text(5) + "\nZ\t" + text(6) + "\n");

    std::error_code ec;
    std::filesystem::remove(marker(g_addon_dir, "ready"), ec);
    ASSERT_EQ(second_process_ends(start_other_client("crash")), 3);
    ASSERT_TRUE(platform::stat_file(marker(g_addon_dir, "ready")).exists);
    EXPECT_EQ(store_saved_profile("W", text(7)), 3);
    EXPECT_EQ(g_saved_profiles_written, 1) << "the crashed client still holds the file";
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(g_addon_dir)))
        EXPECT_TRUE(entry.path().extension() != ".lock") << entry.path().filename().string() << " left in the folder";
}

// A full disk, in a folder that takes no new file (so the file is written in place): storing a
// profile again with a longer text fails with the toast and leaves the file as it was, and with
// room again the next store writes every profile, the unwritten change with them. The disk is a
// small file system of its own: natively mounted here (needs the right to mount one and to make a
// folder immutable; skipped without), for the Windows build by tests/win/full_disk_profiles.sh,
// which names it in QEL_FULL_DISK with an empty "QEL Kestrix/profile.txt" in its immutable folder.
namespace {

#ifndef _WIN32
bool set_immutable(const std::string& folder, bool on)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}
#endif

// A profile line of `size` bytes, line end included.
std::string line_of(const std::string& name, int top, size_t size)
{
    std::string line = name + "\t" + text(top) + ";x=";
    line.append(size - 1 - line.size(), static_cast<char>('a' + top % 26));
    return line + "\n";
}

} // namespace

TEST_F(SharedProfileFile, FailedWriteOnAFullDiskChangesNothing)
{
    std::string disk;
#ifdef _WIN32
    const char* given = std::getenv("QEL_FULL_DISK");
    if (!given || !*given)
        GTEST_SKIP() << "runs under tests/win/full_disk_profiles.sh";
    disk = given;
#else
    disk = dir.file("disk");
    ASSERT_TRUE(platform::create_directory(disk));
    if (mount("kestrix-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount {
        std::string at;
        ~Unmount()
        {
            set_immutable(platform::join_path(at, "QEL Kestrix"), false);
            umount2(at.c_str(), MNT_DETACH);
        }
    } unmount{disk};
    const std::string folder = platform::join_path(disk, "QEL Kestrix");
    ASSERT_TRUE(platform::create_directory(folder));
    ASSERT_TRUE(platform::write_file_replace(platform::join_path(folder, "profile.txt"), ""));
    if (!set_immutable(folder, true))
        GTEST_SKIP() << "cannot make a folder immutable here";
#endif
    unload();
    loader->addon_dir = platform::join_path(disk, "QEL Kestrix");
    load();
    bool denied = false;
    ASSERT_EQ(platform::create_new_file(platform::join_path(g_addon_dir, "probe"), &denied), nullptr);
    ASSERT_TRUE(denied) << "the folder must take no new file";
    // Eight profiles in two pages of the disk; the first stored again fills the first two pages up
    // to a line end and needs a third.
    std::string before;
    for (int i = 0; i < 8; ++i)
        before += line_of("P" + std::to_string(i), i, 600);
    ASSERT_TRUE(platform::write_file_replace(saved_profiles_path(), before));
    load_saved_profiles();
    const std::string longer = line_of("P0", 40, 8192 - 6 * 600);
    const std::string filler = platform::join_path(disk, "filler");
    if (FILE* f = platform::create_new_file(filler)) {
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    g_toast_text.clear();
    const std::string longer_text = longer.substr(3, longer.size() - 4);
    EXPECT_EQ(store_saved_profile("P0", longer_text), 0);
    EXPECT_EQ(g_saved_profiles_written, 0) << "the disk had room";
    EXPECT_EQ(g_toast_text, translate("Profil-Liste konnte nicht gespeichert werden"));
    EXPECT_EQ(file_text(), before) << "the failed write changed the file";

    ASSERT_TRUE(platform::delete_file(filler));
    const std::string q = line_of("Q", 9, 100);
    EXPECT_EQ(store_saved_profile("Q", q.substr(2, q.size() - 3)), 8);
    EXPECT_EQ(g_saved_profiles_written, 1);
    const std::string after = longer + before.substr(600) + q;
    EXPECT_EQ(profile_lines(), after);
    EXPECT_EQ(list_text(), after) << "our list";
    other_client("store\tW\t7");
    EXPECT_EQ(profile_lines(), after + "W\t" + text(7) + "\n") << "the other client's list";
}

// "fenster.ini" shared the same way: every change of the other client's autosave stays when ours
// writes the file, at our autosave or at our unload, unless we changed that setting too and later.
// Each case: the file at the start, then our client loads it, the steps (a setting changed, "we" by
// our options and autosave, "they" by the other process's, or our unload), and lines the file must
// and must not hold at the end.
TEST_F(SharedProfileFile, SettingsOfBothClientsStay)
{
    enum class Who { we, they, we_unload };
    struct Step {
        Who who;
        std::string key, value;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> held, not_held;
    };
    const Who we = Who::we, they = Who::they, unload_ours = Who::we_unload;
    const std::string start = "dv=1\ntheme=classic\nlang=0\nfsize=0\nw3.used=1\nw3.x=100\n";
    const Case cases[] = {
        {"they change the design, we change nothing", {{they, "theme", "fairy"}, {unload_ours, "", ""}}, {"theme=fairy"}, {}},
        {"they change several, we another",
         {{they, "theme", "fairy"}, {they, "lang", "2"}, {we, "fsize", "20"}, {unload_ours, "", ""}},
         {"theme=fairy", "lang=2", "fsize=20"}, {}},
        {"both change the design, ours later", {{they, "theme", "fairy"}, {we, "theme", "zevuzizuvo"}, {unload_ours, "", ""}},
         {"theme=zevuzizuvo"}, {}},
        {"both change the design, theirs later", {{we, "theme", "zevuzizuvo"}, {they, "theme", "fairy"}, {unload_ours, "", ""}},
         {"theme=fairy"}, {}},
        {"they open a window and place another", {{they, "w2.used", "1"}, {they, "w3.x", "300"}, {we, "fsize", "20"},
         {unload_ours, "", ""}}, {"w2.used=1", "w3.x=300", "fsize=20"}, {}},
        {"they close a window", {{they, "w3.used", "0"}, {we, "fsize", "20"}, {unload_ours, "", ""}}, {"fsize=20"},
         {"w3.used=1", "w3.x=100"}},
    };
    const std::string ini = platform::join_path(loader->addon_dir, "fenster.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unload();
        ASSERT_TRUE(platform::write_file_replace(ini, start));
        load();
        for (const Step& step : c.steps) {
            if (step.who == Who::they) {
                other_client("set\t" + step.key + "\t" + step.value);
            } else if (step.who == Who::we) {
                ASSERT_TRUE(apply_setting_line(step.key.c_str(), step.value.c_str()));
                mark_settings_dirty();
                autosave(loader);
            } else {
                unload();
            }
        }
        std::string file;
        ASSERT_TRUE(platform::read_file(ini, file));
        for (const std::string& line : c.held)
            EXPECT_NE(("\n" + file).find("\n" + line + "\n"), std::string::npos) << line << " lost";
        for (const std::string& line : c.not_held)
            EXPECT_EQ(("\n" + file).find("\n" + line + "\n"), std::string::npos) << line << " back";
    }
}

// Our settings saves while the other client is in the midst of one, round after round (the autosave's
// and the unload's save by turns): each waits for the other's write, so that both changes stay; a
// save that did not would write between the other's read and write, and the other's write would then
// take ours back.
TEST_F(SharedProfileFile, SettingsSavesAtOnceLoseNothing)
{
    constexpr int n = 8;
    test_loader_frame(loader);
    autosave(loader); // what the load and the first frame changed
    ASSERT_TRUE(save_settings_file());
    const intptr_t other = start_other_client("save-set\tsu_t\t" + std::to_string(n));
    ASSERT_NE(other, -1);
    auto holds = [](const std::string& file, const std::string& line) {
        return ("\n" + file).find("\n" + line + "\n") != std::string::npos;
    };
    for (int round = 1; round <= n; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(wait_for_marker(marker(g_addon_dir, ("ready-" + std::to_string(round)).c_str())));
        ASSERT_TRUE(apply_setting_line("au_dly", std::to_string(20 + round).c_str()));
        mark_settings_dirty();
        if (round % 2 == 0) {
            ASSERT_TRUE(save_settings_file()); // as the unload saves
        } else {
            platform::manual_clock().advance(k_settings_autosave_delay_ms + 1);
            const uint64_t start = platform::elapsed_ms64();
            while (g_settings_dirty && platform::elapsed_ms64() - start < 10000) {
                test_loader_frame(loader);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_EQ(g_settings_dirty, 0) << "the autosave never saved";
        }
        std::string file;
        ASSERT_TRUE(platform::read_file(g_settings_path, file));
        EXPECT_TRUE(holds(file, "su_t=" + std::to_string(10 + round))) << "the other client's change lost";
        EXPECT_TRUE(holds(file, "au_dly=" + std::to_string(20 + round)));
        put_marker(marker(g_addon_dir, ("saved-" + std::to_string(round)).c_str()));
    }
    ASSERT_EQ(second_process_ends(other), 0);
    std::string file;
    ASSERT_TRUE(platform::read_file(g_settings_path, file));
    EXPECT_TRUE(holds(file, "su_t=" + std::to_string(10 + n))) << "the other client's change lost";
    EXPECT_TRUE(holds(file, "au_dly=" + std::to_string(20 + n))) << "our change lost";
}

// The other client in the midst of a settings save holds "fenster.ini": no frame waits for it. Our
// change stays in memory and lands at the first frame after the other lets go; when the other holds
// on, the frames' tries go on until the lock's wait has passed since the first, and the save then
// goes ahead without it as a save that waited does (no toast: the file was written).
TEST_F(SharedProfileFile, SettingsAutosaveNeverWaitsInAFrame)
{
    using Clock = std::chrono::steady_clock;
    test_loader_frame(loader);
    autosave(loader); // what the load and the first frame changed
    Clock::duration longest{};
    for (const bool lets_go : {true, false}) {
        SCOPED_TRACE(lets_go ? "the other lets go" : "the other holds on");
        std::error_code ec;
        std::filesystem::remove(marker(g_addon_dir, "ready"), ec);
        std::filesystem::remove(marker(g_addon_dir, "release"), ec);
        const intptr_t holder = start_other_client("hold\tsettings");
        ASSERT_NE(holder, -1);
        ASSERT_TRUE(wait_for_marker(marker(g_addon_dir, "ready")));
        const std::string line = lets_go ? "au_dly=20" : "au_dly=30";
        ASSERT_TRUE(apply_setting_line("au_dly", lets_go ? "20" : "30"));
        mark_settings_dirty();
        platform::manual_clock().advance(k_settings_autosave_delay_ms + 1);
        g_toast_text.clear();
        const Clock::time_point start = Clock::now();
        const auto wait = std::chrono::milliseconds(k_settings_lock_wait_ms);
        // Frames while the other holds the file: for a fifth of the wait when it lets go then, else
        // until the save.
        Clock::time_point end = start;
        while (g_settings_dirty && end - start < (lets_go ? wait / 5 : 20 * wait)) {
            const Clock::time_point begin = Clock::now();
            test_loader_frame(loader);
            end = Clock::now();
            longest = std::max(longest, end - begin);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::string file;
        ASSERT_TRUE(platform::read_file(g_settings_path, file));
        const bool in_file = ("\n" + file).find("\n" + line + "\n") != std::string::npos;
        if (lets_go) {
            // Frames that all ended within the wait must have left the file to the other.
            if (end - start < wait) {
                EXPECT_EQ(g_settings_dirty, 1) << "saved while the other held the file";
                EXPECT_FALSE(in_file) << "saved while the other held the file";
            }
            put_marker(marker(g_addon_dir, "release"));
            ASSERT_EQ(second_process_ends(holder), 0);
            test_loader_frame(loader);
            EXPECT_EQ(g_settings_dirty, 0) << "not saved at the first frame after the other let go";
        } else {
            EXPECT_EQ(g_settings_dirty, 0) << "never saved while the other held on";
            EXPECT_GE(end - start, wait) << "gave up on the lock before its wait";
            EXPECT_TRUE(in_file);
            EXPECT_EQ(g_toast_text, "");
            put_marker(marker(g_addon_dir, "release"));
            ASSERT_EQ(second_process_ends(holder), 0);
        }
        ASSERT_TRUE(platform::read_file(g_settings_path, file));
        EXPECT_NE(("\n" + file).find("\n" + line + "\n"), std::string::npos) << line << " lost";
    }
    // A frame that waited for the lock takes the whole wait; half of it tells one from any frame's
    // own time.
    EXPECT_LT(longest, std::chrono::milliseconds(k_settings_lock_wait_ms / 2)) << "a frame waited for the lock";
    const auto longest_us = std::chrono::duration_cast<std::chrono::microseconds>(longest).count();
    RecordProperty("longest_frame_us", static_cast<int>(longest_us));
}
