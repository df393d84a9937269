// Load and unload against the loader's table: the order of every call, a second load in the same
// process, the input binds, and callbacks that arrive after unload.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "addon/addon.h"
#include "core/addon_state.h"
#include "core/settings.h"
#include "core/window_records.h"
#include "feed/combat_callbacks.h"
#include "feed/forward_stream.h"
#include "platform/files.h"
#include "tests/support/fixtures.h"
#include "uikit/design_art.h"

#include <imgui.h>

namespace {

// Drops the addon_directory queries and keeps the rest in order, so that a test can compare the
// remaining calls exactly however often the folder was asked for.
std::vector<std::string> without_queries(const std::vector<std::string>& calls)
{
    std::vector<std::string> out;
    // rfind with position 0 can match only at the start of the line, so this is a prefix test that
    // ignores the argument after the call's name.
    for (const std::string& c : calls)
        if (c.rfind("addon_directory", 0) != 0)
            out.push_back(c);
    return out;
}

class Lifecycle : public LoadedAddon {};

} // namespace

TEST_F(Lifecycle, LoadCallsTheLoaderInOrder)
{
    load();
    const std::vector<std::string> expected = {
        "event_subscribe EV_ARCDPS_COMBATEVENT_SQUAD_RAW",
        "event_subscribe EV_ARCDPS_COMBATEVENT_LOCAL_RAW",
        "event_subscribe EV_ARCDPS_SELF_JOIN",
        "event_subscribe EV_ARCDPS_SQUAD_JOIN",
        "addon_directory QEL Kestrix",
        "render_register 1",
        "render_register 3",
        "bind_register QEL_LIVE_TOGGLE ALT+SHIFT+D",
        "bind_register QEL_LIVE_LOCK (null)",
    };
    const std::vector<std::string> calls = test_loader_calls(loader);
    // Guards the indexing below, which goes up to calls[13]. The exact count of 15 is checked only
    // after the named calls, so a wrong call is reported by its text first.
    ASSERT_GE(calls.size(), 14u);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(calls[i], expected[i]) << "call " << i;
    // The icon calls are compared by prefix, so what follows the texture's name is left open. The
    // space at the end of the prefix matters: without it QEL_LIVE_ICON would also match
    // QEL_LIVE_ICON_H.
    EXPECT_EQ(calls[9].rfind("texture_get_or_create_from_memory QEL_LIVE_ICON ", 0), 0u) << calls[9];
    EXPECT_EQ(calls[10].rfind("texture_get_or_create_from_memory QEL_LIVE_ICON_H ", 0), 0u) << calls[10];
    EXPECT_EQ(calls[11], "quick_access_add QEL_LIVE_QA QEL_LIVE_ICON QEL_LIVE_ICON_H QEL_LIVE_TOGGLE QEL Live-Meter");
    // The shortcut names both textures and the toggle bind, so it comes after their registration.
    EXPECT_EQ(calls[12], "event_raise EV_REPLAY_ARCDPS_SELF_JOIN null");
    // The replays are raised after the join subscriptions at calls 2 and 3. Raised earlier, a
    // replayed join would find no subscriber.
    EXPECT_EQ(calls[13], "event_raise EV_REPLAY_ARCDPS_SQUAD_JOIN null");
    ASSERT_EQ(calls.size(), 15u);
    ASSERT_EQ(loader->log_lines.size(), 1u);
    EXPECT_EQ(loader->log_lines[0].level, 3);
    EXPECT_EQ(loader->log_lines[0].channel, "QEL Kestrix");
    // Byte for byte, the dash is U+2013.
    EXPECT_EQ(loader->log_lines[0].message,
              "loaded \xE2\x80\x93 in-game window: Alt+Shift+D (works without the program), sending arcdps data to "
              "127.0.0.1:47322");
    EXPECT_EQ(loader->textures.at("QEL_LIVE_ICON")->width, 32u);
}

TEST_F(Lifecycle, UnloadUndoesLoadInReverse)
{
    load();
    // The number of calls made by load marks where the tail begins, so the list below holds just
    // what unload did.
    const size_t at_load = test_loader_calls(loader).size();
    unload();
    const std::vector<std::string> calls = test_loader_calls(loader);
    const std::vector<std::string> tail(calls.begin() + static_cast<long>(at_load), calls.end());
    // The groups are undone in reverse, and the render callbacks too (3 before 1), but the two
    // binds and the four events go in the order in which they were registered.
    const std::vector<std::string> expected = {
        "quick_access_remove QEL_LIVE_QA",
        "bind_deregister QEL_LIVE_TOGGLE",
        "bind_deregister QEL_LIVE_LOCK",
        "render_deregister 3",
        "render_deregister 1",
        "event_unsubscribe EV_ARCDPS_COMBATEVENT_SQUAD_RAW",
        "event_unsubscribe EV_ARCDPS_COMBATEVENT_LOCAL_RAW",
        "event_unsubscribe EV_ARCDPS_SELF_JOIN",
        "event_unsubscribe EV_ARCDPS_SQUAD_JOIN",
    };
    EXPECT_EQ(without_queries(tail), expected);
    EXPECT_EQ(test_loader_subscriber_count(loader), 0u);
    EXPECT_TRUE(loader->render_callbacks.empty());
    EXPECT_TRUE(loader->binds.empty());
    EXPECT_TRUE(loader->quick_access.empty());
    EXPECT_EQ(g_loader_api, nullptr);
    EXPECT_EQ(g_stream_loader_api.load(), nullptr);
    EXPECT_EQ(g_sender_thread, nullptr);
    EXPECT_EQ(g_stream_write_buffer, nullptr);
    EXPECT_FALSE(stream_state_leaked());
}

TEST_F(Lifecycle, LoadUnloadLoadInOneProcess)
{
    load();
    // The sizes must equal those of the global arrays, because sizeof of these copies decides how
    // many bytes memcpy and memcmp read from them.
    DesignParticle rising[22], twinkle[40];
    std::memcpy(rising, g_rising_particles, sizeof rising);
    std::memcpy(twinkle, g_twinkle_particles, sizeof twinkle);
    for (const DesignParticle& p : g_rising_particles) {
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 1.0f);
        EXPECT_GE(p.scale, 0.6f);
        EXPECT_LE(p.scale, 1.4f);
    }
    unload();
    // With the array zeroed between the loads, the comparison can pass only if the second load
    // generates the same particles again rather than leaving the old ones in place.
    std::memset(g_rising_particles, 0, sizeof g_rising_particles);
    load();
    EXPECT_EQ(std::memcmp(rising, g_rising_particles, sizeof rising), 0);
    EXPECT_EQ(std::memcmp(twinkle, g_twinkle_particles, sizeof twinkle), 0);
    {
        std::lock_guard<std::mutex> lock(g_stream_lock); // the sender swaps the buffers under it
        EXPECT_NE(g_stream_write_buffer, nullptr);
    }
    EXPECT_NE(g_sender_thread, nullptr);
    EXPECT_EQ(g_stream_running.load(), 1);
    // The second load registered everything once more.
    EXPECT_EQ(loader->render_callbacks.size(), 2u);
    // Two render callbacks and four subscribers are the counts of a single load; registrations
    // left over from the first load would show here as 4 and 8.
    EXPECT_EQ(test_loader_subscriber_count(loader), 4u);
    unload();
    load();
    unload();
}

TEST_F(Lifecycle, InputBindsRaiseRequestsOnPressOnly)
{
    load();
    // Cleared by hand because no frame runs in this test, and it is the frame driver that takes
    // the requests.
    g_toggle_request = 0;
    g_lock_request = 0;
    // With true as the last argument neither bind may raise a request; the calls with false below
    // are the ones that do.
    test_loader_invoke_bind(loader, "QEL_LIVE_TOGGLE", true);
    test_loader_invoke_bind(loader, "QEL_LIVE_LOCK", true);
    EXPECT_EQ(g_toggle_request.load(), 0);
    EXPECT_EQ(g_lock_request.load(), 0);
    test_loader_invoke_bind(loader, "QEL_LIVE_TOGGLE", false);
    // exchange reads the request and clears it, so the sum at the end counts only what the two
    // direct calls raised.
    EXPECT_EQ(g_toggle_request.exchange(0), 1);
    EXPECT_EQ(g_lock_request.load(), 0);
    test_loader_invoke_bind(loader, "QEL_LIVE_LOCK", false);
    EXPECT_EQ(g_lock_request.exchange(0), 1);
    // Calls the handler directly, past the loader's table, with an unknown name and with null:
    // both must return without raising a request.
    on_input_bind("SOMETHING_ELSE", false);
    on_input_bind(nullptr, false);
    EXPECT_EQ(g_toggle_request.load() + g_lock_request.load(), 0);
}

TEST_F(Lifecycle, LateCallbacksAfterUnloadReturnAtOnce)
{
    load();
    unload();
    ArcCombatEvent ev = EventBuilder().from(2001).to(9001).value(100).build();
    ArcAgent src = player_agent(2001, true);
    ArcAgent dst = npc_agent(9001);
    ArcCombatPayload p{&ev, &src, &dst, "Skill"};
    ArcAgentUpdate join{};
    std::strcpy(join.account, "a.1");
    std::strcpy(join.character, "c");
    join.id = 1;
    join.added = 1;
    // Stream and engine are freed: any work here would touch freed memory (ASan) or crash.
    on_squad_combat_event(&p);
    on_local_combat_event(&p);
    on_agent_join_event(&join);
    // Both counters must be back at 0, so a callback that returns early still has to undo its own
    // count.
    EXPECT_EQ(g_combat_callbacks_in_flight.load(), 0);
    EXPECT_EQ(g_join_callbacks_in_flight.load(), 0);
}

TEST_F(Lifecycle, RenderCallbacksDoNothingWithoutALoader)
{
    load();
    // The pointers are copied before unload, which empties the loader's table; afterwards they
    // stand for calls that arrive too late.
    std::vector<LoaderRenderCallback> callbacks;
    for (auto& [stage, cb] : loader->render_callbacks)
        callbacks.push_back(cb);
    unload();
    // The test opens and closes the ImGui frame itself, since the callbacks are called directly. A
    // callback that drew something would leave a draw list behind.
    ImGui::NewFrame();
    for (LoaderRenderCallback cb : callbacks)
        cb();
    ImGui::Render();
    EXPECT_EQ(ImGui::GetDrawData()->CmdListsCount, 0);
}

TEST_F(Lifecycle, UnloadWithAnotherWindowSwappedInSkipsTheSave)
{
    load();
    const std::string path = platform::join_path(loader->addon_dir, "fenster.ini");
    platform::delete_file(path);
    // Any value but 0 means that another window's state is swapped in, so a save at this point
    // would write that state as the first window's.
    g_active_window = 2;
    unload();
    g_active_window = 0;
    EXPECT_FALSE(platform::stat_file(path).exists);
    // The counterpart: the same load and unload with window 0 active does write the file, so its
    // absence above comes from the swap and not from a save that never happens.
    load();
    unload();
    EXPECT_TRUE(platform::stat_file(path).exists);
}

TEST_F(Lifecycle, NoAddonDirectoryKeepsBuiltInDefaults)
{
    // Must come before load, which asks for the folder once and derives the settings path from it.
    loader->addon_dir.clear();
    load();
    EXPECT_TRUE(g_addon_dir.empty());
    EXPECT_TRUE(g_settings_path.empty());
    EXPECT_STREQ(g_settings.bar, "glanz") << "not migrated without a folder";
    EXPECT_EQ(g_settings.dv, 0);
    EXPECT_FALSE(g_settings_dirty);
}
