// The companion link against a real server on 127.0.0.1: the request bytes, the window paths, the
// worker's cycle (posts, window GETs, failures, the on-demand GET, the online flag) and unload against
// a companion that never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "addon/addon.h"
#include "addon/frame.h"
#include "core/frame_state.h"
#include "core/settings.h"
#include "core/view_services.h"
#include "core/window_records.h"
#include "meter/meter_live_data.h"
#include "platform/clock.h"
#include "services/companion_link.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_server.h"
#include "uikit/palette.h"

namespace {

class CompanionLink : public ::testing::Test {
protected:
    TestServer server;
    platform::HttpEndpoint saved_endpoint;

    void SetUp() override
    {
        saved_endpoint = g_companion_endpoint;
        reset_settings_to_defaults();
        reset_companion_link_state();
        g_active_window = 0;
        g_side_feed_window = 0;
        g_map_id = 0;
        g_companion_version = 0;
        g_fight_selection = -1;
        g_phase_selection = -1;
        g_death_selection = -1;
        g_selected_player.clear();
        g_selected_skill.clear();
        g_player_window_owner = -1;
        g_player_window_player.clear();
        g_player_window_compare.clear();
        g_poll_mask = 0;
        g_companion_worker_running = 1; // the cycle runs on the test's thread
        server = TestServer::start();
        ASSERT_NE(server.port, 0) << "no test server (QEL_TEST_SERVER_PORT_FILE)";
        g_companion_endpoint.port = server.port;
    }
    void TearDown() override
    {
        server.stop();
        g_companion_worker_running = 0;
        g_companion_endpoint = saved_endpoint;
        reset_companion_link_state();
        platform::remove_manual_clock();
    }
    static void set_path(int window, const std::string& path)
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        g_view_request_paths[window] = path;
    }
    static std::string request_line(const std::string& raw) { return raw.substr(0, raw.find("\r\n")); }
};

} // namespace

TEST_F(CompanionLink, RequestBytes)
{
    queue_companion_post("/api/design", "{\"theme\":\"classic\"}");
    set_path(0, "/api/live/ingame?tab=dmg");
    EXPECT_EQ(run_companion_cycle(), k_cycle_clean_sleep_ms); // a queued POST polls window 1
    const std::vector<std::string> got = server.requests();
    ASSERT_EQ(got.size(), 2u);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port) + "\r\n";
#ifdef _WIN32
    // WinHTTP orders and adds its own lines; ours must all be there.
    for (const std::string& raw : got) {
        EXPECT_NE(raw.find("User-Agent: QEL-Kestrix/2.2\r\n"), std::string::npos);
        EXPECT_NE(raw.find("X-QEL: 1\r\n"), std::string::npos);
        EXPECT_NE(raw.find("Content-Type: application/json\r\n"), std::string::npos);
    }
    EXPECT_EQ(request_line(got[0]), "POST /api/design HTTP/1.1");
    EXPECT_EQ(got[0].substr(got[0].size() - 19), "{\"theme\":\"classic\"}");
    EXPECT_EQ(request_line(got[1]), "GET /api/live/ingame?tab=dmg HTTP/1.1");
#else
    EXPECT_EQ(got[0], "POST /api/design HTTP/1.1\r\n" + host +
                          "User-Agent: QEL-Kestrix/2.2\r\nAccept: */*\r\nX-QEL: 1\r\n"
                          "Content-Type: application/json\r\nContent-Length: 19\r\n\r\n{\"theme\":\"classic\"}");
    EXPECT_EQ(got[1], "GET /api/live/ingame?tab=dmg HTTP/1.1\r\n" + host +
                          "User-Agent: QEL-Kestrix/2.2\r\nAccept: */*\r\nX-QEL: 1\r\n"
                          "Content-Type: application/json\r\n\r\n");
#endif
}

TEST_F(CompanionLink, WindowPaths)
{
    const std::string head = "/api/live/ingame?tab=dmg&metric=dps&scope=boss&bmode=recv&mode=nm";
    const std::string tail = "&gap=30&trash=1";
    struct Case {
        const char* name;
        void (*setup)();
        std::string want;
    };
    const Case cases[] = {
        {"defaults", [] {}, head + "&fight=&player=&phase=" + tail + "&cu=0&su=0"},
        {"compact", [] { std::strcpy(g_settings.tab, "compact"); std::strcpy(g_settings.metric, "hps"); },
         head + "&fight=&player=&phase=" + tail + "&cu=0&su=0"},
        {"pct", [] { std::strcpy(g_settings.metric, "pct"); },
         "/api/live/ingame?tab=dmg&metric=total&scope=boss&bmode=recv&mode=nm&fight=&player=&phase=" + tail + "&cu=0&su=0"},
        {"overall old", [] { g_fight_selection = -2; g_companion_version = 24; },
         head + "&fight=&player=&phase=" + tail + "&cu=0&su=0"},
        {"overall new", [] { g_fight_selection = -2; g_companion_version = 25; },
         head + "&fight=g&player=&phase=" + tail + "&cu=0&su=0"},
        {"selections", [] { g_fight_selection = 3; g_phase_selection = 1; g_selected_player = "2000"; g_death_selection = 0;
                            g_selected_skill = "1234:1"; },
         head + "&fight=3&player=2000&phase=1" + tail + "&death=0&tsk=1234:1&cu=0&su=0"},
        {"player window", [] { g_player_window_owner = 0; g_player_window_player = "77"; g_player_window_compare = "78"; },
         head + "&fight=&player=77&phase=" + tail + "&pwin=1&cmp=78&cu=0&su=0"},
        {"ce and side parts", [] { g_settings.ce = 1; g_settings.sb = 1; g_settings.su_on = 1; g_map_id = 1206; g_settings.au_map = 1; },
         head + "&fight=&player=&phase=" + tail + "&ce=1&nb=1&cu=1&su=1&map=1206&mapnew=1"},
        {"not the side feed", [] { g_side_feed_window = 2; g_map_id = 1206; }, head + "&fight=&player=&phase=" + tail},
        // Values from outside that are no plain ids send nothing.
        {"player with a query", [] { g_selected_player = "1&tab=x"; }, ""},
        {"compare with a blank", [] { g_player_window_owner = 0; g_player_window_compare = "7 8"; }, ""},
        {"skill with two colons", [] { g_selected_skill = "1:2:3"; }, ""},
        {"skill ending in a colon", [] { g_selected_skill = "1234:"; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.setup();
        update_view_request_path();
        std::lock_guard<std::mutex> lock(g_link_lock);
        EXPECT_EQ(g_view_request_paths[0], c.want);
    }
}

TEST_F(CompanionLink, CycleStoresAnswersAndFailuresClearTheFlags)
{
    ASSERT_TRUE(server.set_body("window text", "/w"));
    set_path(0, "/w1");
    set_path(2, "/w3");
    set_path(3, ""); // polled but without a path: skipped, no failure

    // Nothing to poll and nothing to post: no request, the online flag stays.
    EXPECT_EQ(run_companion_cycle(), k_cycle_idle_sleep_ms);
    EXPECT_TRUE(server.requests().empty());

    g_poll_mask = 0b1101;
    EXPECT_EQ(run_companion_cycle(), k_cycle_clean_sleep_ms);
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        EXPECT_EQ(g_view_texts[0], "window text");
        EXPECT_EQ(g_view_texts[2], "window text");
        EXPECT_EQ(g_live_response_seq[0], 1u);
        EXPECT_EQ(g_live_response_seq[1], 0u);
        EXPECT_EQ(g_view_text_ok[0], 1);
        EXPECT_EQ(g_view_text_ok[2], 1);
        EXPECT_EQ(g_companion_online, 1);
    }
    CompanionAnswer answer;
    std::string text;
    EXPECT_TRUE(read_companion_answer(0, 0, false, answer, text));
    EXPECT_EQ(text, "window text");
    EXPECT_TRUE(answer.ok && answer.online);
    EXPECT_FALSE(read_companion_answer(0, answer.seq, false, answer, text)) << "nothing new";
    // A window that falls back to its own text and returns asks for its answer again, not new.
    text = "another window's answer";
    EXPECT_TRUE(read_companion_answer(0, answer.seq, true, answer, text));
    EXPECT_EQ(text, "window text");
    EXPECT_FALSE(read_companion_answer(4, 0, true, answer, text)) << "only four windows";

    // Window 3 fails after window 1 succeeded: window 1 keeps its new body, every flag drops.
    ASSERT_TRUE(server.set_body("second", "/w1"));
    ASSERT_TRUE(server.set_status(500, "/w3"));
    EXPECT_EQ(run_companion_cycle(), k_cycle_failed_sleep_ms);
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        EXPECT_EQ(g_view_texts[0], "second");
        EXPECT_EQ(g_live_response_seq[0], 2u);
        EXPECT_EQ(g_view_texts[2], "window text");
        for (uint8_t ok : g_view_text_ok)
            EXPECT_EQ(ok, 0);
        EXPECT_EQ(g_companion_online, 0);
    }

    // An answer over 4 MiB is a failure; the window keeps its previous text.
    ASSERT_TRUE(server.set_mode("big"));
    g_poll_mask = 0b0001;
    EXPECT_EQ(run_companion_cycle(), k_cycle_failed_sleep_ms);
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        EXPECT_EQ(g_view_texts[0], "second");
        EXPECT_EQ(g_live_response_seq[0], 2u);
    }
    // A silent server is left idle: nothing is polled, the flag of the last cycle stays.
    g_poll_mask = 0;
    EXPECT_EQ(run_companion_cycle(), k_cycle_idle_sleep_ms);
    std::lock_guard<std::mutex> lock(g_link_lock);
    EXPECT_EQ(g_companion_online, 0);
}

// The limit lies between 4 MiB, an answer, and one byte more, a failure: in both builds and with the
// link's own time-outs, the ones a user's game runs with.
TEST_F(CompanionLink, AnswersUpTo4MiBAreTaken)
{
    struct Case {
        size_t size;
        bool taken;
    };
    const Case cases[] = {
        {k_companion_body_limit - 1, true},
        {k_companion_body_limit, true},
        {k_companion_body_limit + 1, false},
    };
    set_path(0, "/w1");
    g_poll_mask = 0b0001;
    uint32_t seq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ASSERT_TRUE(server.set_body(std::string(c.size, 'x'), "/w"));
        EXPECT_EQ(run_companion_cycle(), c.taken ? k_cycle_clean_sleep_ms : k_cycle_failed_sleep_ms);
        std::lock_guard<std::mutex> lock(g_link_lock);
        if (c.taken) {
            ++seq;
            EXPECT_EQ(g_view_texts[0].size(), c.size);
        }
        EXPECT_EQ(g_live_response_seq[0], seq);
        EXPECT_EQ(g_companion_online, c.taken ? 1 : 0);
    }
}

TEST_F(CompanionLink, OnDemandGetAtMostEvery300Ms)
{
    platform::install_manual_clock(50'000);
    ASSERT_TRUE(server.set_body("window", "/w"));
    ASSERT_TRUE(server.set_body("tooltip", "/t"));
    set_path(0, "/w1");
    g_poll_mask = 1;
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        g_single_get_path = "/t1";
        g_single_get_ms = 0;
    }
    struct Step {
        uint64_t advance_ms;
        uint32_t want_seq;
    };
    const Step steps[] = {{0, 1}, {299, 1}, {1, 2}, {100, 2}, {200, 3}};
    for (const Step& s : steps) {
        platform::manual_clock().advance(s.advance_ms);
        EXPECT_EQ(run_companion_cycle(), k_cycle_clean_sleep_ms);
        std::lock_guard<std::mutex> lock(g_link_lock);
        EXPECT_EQ(g_single_get_seq, s.want_seq) << "after +" << s.advance_ms;
        EXPECT_EQ(g_single_get_text, "tooltip");
    }
    // A failed window GET skips the on-demand GET.
    ASSERT_TRUE(server.set_status(500, "/w"));
    platform::manual_clock().advance(1000);
    EXPECT_EQ(run_companion_cycle(), k_cycle_failed_sleep_ms);
    std::lock_guard<std::mutex> lock(g_link_lock);
    EXPECT_EQ(g_single_get_seq, 3u);
}

// A companion that sends its answer a byte at a time fails the cycle like a dead one, and the
// window's flags drop, instead of holding the meter on its last text with the online dot green.
TEST_F(CompanionLink, TricklingCompanionFailsTheCycle)
{
    ASSERT_TRUE(server.set_body("window text", "/w"));
    set_path(0, "/w1");
    g_poll_mask = 1;
    EXPECT_EQ(run_companion_cycle(), k_cycle_clean_sleep_ms);
    ASSERT_TRUE(server.set_mode("trickle"));
    EXPECT_EQ(run_companion_cycle(), k_cycle_failed_sleep_ms);
    std::lock_guard<std::mutex> lock(g_link_lock);
    EXPECT_EQ(g_view_text_ok[0], 0);
    EXPECT_EQ(g_companion_online, 0);
    EXPECT_EQ(g_view_texts[0], "window text");
}

TEST_F(CompanionLink, PostJsonIsEscaped)
{
    EXPECT_EQ(json_string("classic"), "\"classic\"");
    EXPECT_EQ(json_string("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
    EXPECT_EQ(build_design_post_body("details").size(), 19u);
}

// Unload while the worker waits on the companion: one that accepts and never answers, one that sends
// its chunked answer a byte at a time, one that stops after a chunk and two that announce a chunk of
// 4 GiB or more and stop inside it (the request in flight is aborted), and none at all, the usual setup, with a window polling (the worker sleeps after the
// failed cycle) or none (it sleeps after the idle one): the sleeping worker is woken.
class CompanionUnload : public LoadedAddon {};

TEST_F(CompanionUnload, HeldRequestOrNoCompanionDoesNotHoldUnload)
{
    struct Case {
        const char* mode; // the companion's, or null for nothing on the port
        uint32_t poll;
        const char* property;
    };
    const Case cases[] = {
        {"stall", 1, "unload_ms_stall"},
        {"chunked-trickle", 1, "unload_ms_chunked-trickle"},
        {"chunked-stall", 1, "unload_ms_chunked-stall"},
        {"chunked-huge", 1, "unload_ms_chunked-huge"},
        {"chunked-huger", 1, "unload_ms_chunked-huger"},
        {nullptr, 1, "unload_ms_no_companion"},
        {nullptr, 0, "unload_ms_no_companion_idle"},
    };
    const platform::HttpEndpoint saved = g_companion_endpoint;
    platform::remove_manual_clock(); // the worker sleeps for real
    // What unload takes on this machine with no worker to end; a worker left asleep adds the rest of
    // its sleep to that (about 240 ms of the idle one, 300 of the failed one), a held request its
    // time-out.
    const long alone = fastest_of_three(0, [&] {
        load();
        const auto start = std::chrono::steady_clock::now();
        unload();
        return ms_since(start);
    });
    RecordProperty("unload_ms_alone", static_cast<int>(alone));
    g_companion_worker_autostart = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        TestServer server = TestServer::start();
        ASSERT_NE(server.port, 0);
        g_companion_endpoint.port = server.port;
        if (c.mode)
            ASSERT_TRUE(server.set_mode(c.mode));
        else
            server.stop(); // its port is left with nothing listening
        const long bound = c.mode ? k_unload_held_bound_ms : alone + 150;
        const long best = fastest_of_three(bound, [&] {
            const size_t held = c.mode ? server.requests().size() : 0;
            load();
            g_poll_mask = c.poll;
            if (c.mode) {
                for (int i = 0; i < 500 && server.requests().size() == held; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                EXPECT_EQ(server.requests().size(), held + 1) << "the request is held";
                std::this_thread::sleep_for(std::chrono::milliseconds(50)); // into the answer's body
            } else {
                // Asleep: after the first cycle (idle, or its posts sent and 100 ms of sleep when a
                // window polls), and when a window polls, after the second, failed one.
                std::this_thread::sleep_for(std::chrono::milliseconds(c.poll ? 200 : 60));
            }
            const auto start = std::chrono::steady_clock::now();
            unload();
            const long took = ms_since(start);
            EXPECT_EQ(g_companion_worker_thread, nullptr);
            return took;
        });
        RecordProperty(c.property, static_cast<int>(best));
        EXPECT_LT(best, bound) << "the fastest of three unloads; " << alone << " ms with no worker";
        if (c.mode)
            server.stop();
    }
    g_poll_mask = 0;
    g_companion_endpoint = saved;
}
