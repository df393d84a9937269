// The skill-icon cache: the render-path rule, the PNG checks, the lookup scanner, HTTPS with
// verification on, and the worker's passes against a real HTTPS server on 127.0.0.1 (downloads,
// batches of 100, 206 and 404 answers, retries, three failures) and unload during a download.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "addon/addon.h"
#include "core/addon_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "services/companion_link.h"
#include "services/icon_cache.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_server.h"

namespace {

// Builds a body that carries just what the checks look at: the 8-byte PNG signature, 'x' as
// filler, and the letters IEND twelve bytes before the end. For size 64 they fill bytes 52 to 55.
// Below 20 bytes the marker is left out, since the last twelve bytes would overlap the signature.
std::string png(size_t size, bool with_iend = true)
{
    std::string body("\x89PNG\r\n\x1A\n", 8);
    body.resize(size, 'x');
    if (with_iend && size >= 20)
        body.replace(size - 12, 4, "IEND");
    return body;
}

} // namespace

// Works on strings alone: g_addon_dir is a made-up relative folder and no file is touched. A path
// that fails the rule gives an empty string, which callers take as "no cache file".
TEST(IconPaths, RenderPathRule)
{
    g_addon_dir = "addon";
    struct Case {
        const char* path;
        std::string want;
    };
    const std::string dir = platform::join_path("addon", "icons");
    // The first row shows the mapping: the slash between signature and number becomes an
    // underscore, so the icons share one flat folder. The other rows each break one part of the
    // shape. The last holds a tab and a newline, the two separators of the index file, so
    // accepting it would let one path read as two index lines.
    const Case cases[] = {
        {"/file/ABC123/4567.png", platform::join_path(dir, "ABC123_4567.png")},
        {"/file/A-C123/4567.png", ""},
        {"/file/ABC123/45a7.png", ""},
        {"/file/ABC123/4567.jpg", ""},
        {"/file//4567.png", ""},
        {"/file/ABC123/.png", ""},
        {"/files/ABC123/4567.png", ""},
        {"/file/ABC/123/4567.png", ""},
        {"/file/ABC123/1234567890123.png", ""},
        {"/file/ABC123/4567.png\n1\t/file/X/1.png", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(build_icon_cache_path(c.path), c.want) << c.path;
    std::string long_sig = "/file/" + std::string(65, 'a') + "/1.png";
    EXPECT_EQ(build_icon_cache_path(long_sig), "");
    EXPECT_EQ(build_icon_index_path(), platform::join_path("addon", "skillicons.txt"));
    // Without an add-on folder both builders must return an empty string instead of a path
    // relative to the current directory. Clearing it here also leaves the global empty for the
    // tests that follow.
    g_addon_dir.clear();
    EXPECT_EQ(build_icon_cache_path("/file/ABC123/4567.png"), "");
    EXPECT_EQ(build_icon_index_path(), "");
}

TEST(IconPaths, PngChecks)
{
    // png(200) would place IEND at byte 188; here it stands at 100, so a check that merely
    // searched for the letters would accept this body.
    std::string early = png(200, false);
    early.replace(100, 4, "IEND");
    // Size and IEND are right in this body, so the changed signature byte is the one thing that
    // can get it refused.
    std::string bad_signature = png(100);
    bad_signature[1] = 'X';
    struct Case {
        const char* name;
        std::string body;
        bool want;
    };
    // Both size limits are inclusive: 64 and 1048576 bytes pass, one byte less or more fails.
    const Case cases[] = {
        {"64 bytes", png(64), true},
        {"63 bytes", png(63), false},
        {"1 MiB", png(1024 * 1024), true},
        {"1 MiB and one", png(1024 * 1024 + 1), false},
        {"no IEND", png(100, false), false},
        {"IEND too early", early, false},
        {"signature", bad_signature, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plausible_png(c.body), c.want) << c.name;
}

TEST(IconPaths, LookupScanner)
{
    const std::string prefix = "https://render.example";
    // Each object tests one trap. The first has escaped quotes and a brace inside a string, plus
    // an id in a nested array. The second has blanks around the colon and a foreign host. The
    // third has no id, the fourth a signature with a hyphen, and the fifth a negative id with a
    // nested object before its icon.
    const std::string body = R"([
      {"name":"A \"q\" }","id":10,"icon":"https://render.example/file/AB12/77.png","facts":[{"id":5,"icon":"x"}]},
      {"id" : 11, "icon": "https://elsewhere/file/AB12/78.png"},
      {"icon":"https://render.example/file/AB12/79.png"},
      {"id":12,"icon":"https://render.example/file/A-B/80.png"},
      {"id":-13,"nested":{"id":99},"icon":"https://render.example/file/CD34/81.png"}
    ])";
    const std::vector<IconCacheEntry> got = scan_skill_lookup(body, prefix);
    // Five objects give four entries: the one without an id is dropped, as there is nothing to
    // file its icon under. An unusable icon does not drop an entry; the id stays with an empty
    // path, so it can still be recorded as having no icon.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].skill_id, 10u);
    EXPECT_EQ(got[0].path, "/file/AB12/77.png");
    EXPECT_EQ(got[1].skill_id, 11u);
    EXPECT_EQ(got[1].path, "") << "another host";
    EXPECT_EQ(got[2].skill_id, 12u);
    EXPECT_EQ(got[2].path, "") << "fails the render-path rule";
    EXPECT_EQ(got[3].skill_id, 13u) << "the minus is dropped, members of nested objects ignored";
    EXPECT_EQ(got[3].path, "/file/CD34/81.png");
    EXPECT_TRUE(scan_skill_lookup("{\"id\":1}", prefix).empty()) << "not inside the array";
    EXPECT_TRUE(scan_skill_lookup("[{\"id\":1, \"icon\":\"unterminated", prefix).empty());
}

namespace {

// Points both the render and the API endpoint at one local HTTPS server and lets a test call
// run_icon_worker_pass itself. Nothing then runs in the background, so the order of requests and
// the state between two passes are fixed. Tests that need the real thread undo this first.
class IconWorker : public LoadedAddon {
protected:
    TestServer server;
    platform::HttpEndpoint saved_render, saved_api;

    // The endpoints are saved before the first ASSERT that can fail. GoogleTest calls TearDown
    // even after a fatal failure in SetUp, and it would otherwise write empty endpoints back into
    // the globals.
    void SetUp() override
    {
        LoadedAddon::SetUp();
        load();
        saved_render = g_render_server;
        saved_api = g_api_server;
        server = TestServer::start(true);
        ASSERT_NE(server.port, 0) << "no test server (QEL_TEST_SERVER_PORT_FILE)";
        // One server plays both roles, and tests tell them apart by path: /file/... for icons,
        // /v2/skills for lookups.
        g_render_server = server.endpoint();
        g_api_server = server.endpoint();
        ASSERT_FALSE(g_render_server.trust_file.empty()) << "no certificate (openssl missing?)";
        g_icon_worker_running = 1; // passes run on the test's thread
    }
    // Undoes SetUp in reverse. The running flag goes first, because no thread stands behind it and
    // the base class unwinds the add-on afterwards.
    void TearDown() override
    {
        g_icon_worker_running = 0;
        server.stop();
        g_render_server = saved_render;
        g_api_server = saved_api;
        LoadedAddon::TearDown();
    }
    // Appends at the end of the list, and the worker takes from the end, so the id given last is
    // asked first: pend({3, 500, 501}) leads to "ids=501,500".
    static void pend(std::initializer_list<uint32_t> ids)
    {
        std::lock_guard<std::mutex> lock(g_icon_lock);
        g_pending_skill_ids.insert(g_pending_skill_ids.end(), ids.begin(), ids.end());
    }
    static std::string path_of(uint32_t id)
    {
        std::lock_guard<std::mutex> lock(g_icon_lock);
        auto it = g_skill_icon_paths.find(id);
        return it == g_skill_icon_paths.end() ? "<none>" : it->second;
    }
    // Cuts each raw request before " HTTP/", leaving method and target such as "GET
    // /file/GOOD/1.png", in the order the server lists them.
    std::vector<std::string> request_lines() const
    {
        std::vector<std::string> out;
        for (const std::string& raw : server.requests())
            out.push_back(raw.substr(0, raw.find(" HTTP/")));
        return out;
    }
    // The result of the read is ignored, so a failure shows through the text the test compares.
    std::string index_text() const
    {
        std::string text;
        platform::read_file(build_icon_index_path(), text);
        return text;
    }
};

} // namespace

TEST_F(IconWorker, HttpsIsVerified)
{
    ASSERT_TRUE(server.set_body("hello"));
    std::string body;
    int32_t status = 0;
    EXPECT_TRUE(fetch_https(g_render_server, "/x", &body, &status));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "hello");
    // The same server without its certificate in the trust file is refused.
    platform::HttpEndpoint untrusted = g_render_server;
    // Two ways to lack the certificate, an empty trust file name and a name that leads nowhere.
    // Both must fail the request rather than fall back to an unverified connection.
    untrusted.trust_file.clear();
    EXPECT_FALSE(fetch_https(untrusted, "/x", &body, &status));
    // The earlier success left 200 in status, so the 0 shows that a refused request resets it.
    EXPECT_EQ(status, 0);
    untrusted.trust_file = "no-such-file.pem";
    EXPECT_FALSE(fetch_https(untrusted, "/x", &body, &status));
}

TEST_F(IconWorker, DownloadsBecomeCacheFiles)
{
    ASSERT_TRUE(server.set_body(png(300), "/file/GOOD"));
    // Long enough for the size check, so the refusal has to come from the content.
    ASSERT_TRUE(server.set_body("not a picture at all, but long enough to pass the size check of sixty-four", "/file/BAD"));
    LoaderTexture* first = get_render_icon_texture("QEL_IC_1", "/file/GOOD/1.png");
    (void)first;
    get_render_icon_texture("QEL_IC_2", "/file/BAD/2.png");
    get_render_icon_texture("QEL_IC_3", "/file/NO-PE/3.png"); // no cache path: not queued
    {
        // The block releases the lock before the passes below. They run on this same thread and
        // work on the same queue, and a std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> lock(g_icon_lock);
        EXPECT_EQ(g_icon_download_queue, (std::vector<std::string>{"/file/GOOD/1.png", "/file/BAD/2.png"}));
    }
    IconWorkerState state;
    // The return value tells what a pass did: 50 after one download, 1000 after a lookup, 30000
    // after a failed lookup and 250 when there was nothing to do. The refused body of BAD still
    // counts as a download, so the first pass gives 50 too.
    EXPECT_EQ(run_icon_worker_pass(state), 50u); // newest first
    EXPECT_EQ(run_icon_worker_pass(state), 50u);
    EXPECT_EQ(run_icon_worker_pass(state), 250u) << "idle";
    EXPECT_EQ(request_lines(), (std::vector<std::string>{"GET /file/BAD/2.png", "GET /file/GOOD/1.png"}));
    std::string file;
    ASSERT_TRUE(platform::read_file(build_icon_cache_path("/file/GOOD/1.png"), file));
    EXPECT_EQ(file, png(300));
    for (const auto& e : std::filesystem::directory_iterator(platform::join_path(g_addon_dir, "icons")))
        EXPECT_EQ(e.path().filename().string(), "GOOD_1.png") << "only the icon, no \".part\" file left";
    EXPECT_FALSE(platform::stat_file(build_icon_cache_path("/file/BAD/2.png")).exists);

    // First sight decides for the whole load: the URL texture stays although the file exists now.
    const std::vector<std::string> calls = test_loader_calls(loader);
    // The expected URL has the host but no port, although the test server listens on a port of its
    // own. The list is searched because calls for the other icons come after this one.
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "texture_get_or_create_from_url QEL_IC_1 https://127.0.0.1/file/GOOD/1.png"),
              calls.end());
    get_render_icon_texture("QEL_IC_1", "/file/GOOD/1.png");
    EXPECT_EQ(test_loader_calls(loader).back(), "texture_get_or_create_from_url QEL_IC_1 https://127.0.0.1/file/GOOD/1.png");
    // The next load serves it from the file.
    clear_icon_state();
    get_render_icon_texture("QEL_IC_1", "/file/GOOD/1.png");
    EXPECT_EQ(test_loader_calls(loader).back(),
              "texture_get_or_create_from_file QEL_IC_1 " + build_icon_cache_path("/file/GOOD/1.png"));
}

// A link planted at a cache file's name, to a file of the user's or to one that does not exist, is
// replaced by the icon, and one at the index's name by the index: the file it points to is never
// written, nor made. The Windows build cannot make a link of the file system:
// tests/win/planted_icon_links.sh plants the same three and names the add-on folder in
// QEL_PLANTED_ICON_LINKS.
TEST_F(IconWorker, PlantedLinksAreReplacedNotWrittenThrough)
{
    // The Windows branch points g_addon_dir at the script's folder, so the old value is put back
    // at the end of the test.
    const std::string saved_dir = g_addon_dir;
#ifdef _WIN32
    const char* planted = std::getenv("QEL_PLANTED_ICON_LINKS");
    if (!planted || !*planted)
        GTEST_SKIP() << "runs under tests/win/planted_icon_links.sh";
    g_addon_dir = planted;
#else
    namespace fs = std::filesystem;
    // The icons folder has to exist before links can be created in it.
    ASSERT_TRUE(platform::create_directory(platform::join_path(g_addon_dir, "icons")));
    ASSERT_TRUE(platform::write_file_replace(platform::join_path(g_addon_dir, "user.txt"), "the user's file\n"));
    // A relative link is resolved from the folder it lies in. The two in icons therefore need
    // "../" to reach the add-on folder, while the index lies beside user.txt and does not.
    fs::create_symlink("../user.txt", build_icon_cache_path("/file/GOOD/1.png"));
    fs::create_symlink("../later.txt", build_icon_cache_path("/file/GOOD/2.png"));
    fs::create_symlink("user.txt", build_icon_index_path());
#endif
    // Makes sure of the starting point before the worker runs. A link counts as one even if its
    // target is missing, while a plain file, a folder and an absent name do not.
    EXPECT_TRUE(platform::name_is_link(build_icon_index_path()));
    EXPECT_TRUE(platform::name_is_link(build_icon_cache_path("/file/GOOD/2.png"))) << "a link to no file";
    EXPECT_FALSE(platform::name_is_link(platform::join_path(g_addon_dir, "user.txt")));
    EXPECT_FALSE(platform::name_is_link(platform::join_path(g_addon_dir, "icons")));
    EXPECT_FALSE(platform::name_is_link(platform::join_path(g_addon_dir, "nothing.txt")));
    EXPECT_FALSE(platform::stat_file(platform::join_path(g_addon_dir, "nothing.txt")).exists);
    const std::string prefix = "https://" + g_render_server.host;
    // One pending id with an answer makes the worker write the index, which is the third planted
    // link.
    ASSERT_TRUE(server.set_body("[{\"id\":201,\"icon\":\"" + prefix + "/file/S201/201.png\"}]", "/v2/skills"));
    pend({201});
    ASSERT_TRUE(server.set_body(png(300), "/file/GOOD"));
    {
        // Queued as a first sight of a missing file queues them; a link to a file there may be
        // planted after that sight.
        std::lock_guard<std::mutex> lock(g_icon_lock);
        g_icon_download_queue = {"/file/GOOD/1.png", "/file/GOOD/2.png"};
    }
    IconWorkerState state;
    EXPECT_EQ(run_icon_worker_pass(state), 1000u); // an icon and the lookup
    EXPECT_EQ(run_icon_worker_pass(state), 50u);
    // The index holds the new line alone: the text of the file behind the link was not carried
    // over into it.
    EXPECT_EQ(index_text(), "201\t/file/S201/201.png\n");
    EXPECT_FALSE(platform::name_is_link(build_icon_index_path()));
    std::string text;
    EXPECT_TRUE(platform::read_file(platform::join_path(g_addon_dir, "user.txt"), text));
    EXPECT_EQ(text, "the user's file\n") << "written through a link";
    EXPECT_FALSE(platform::stat_file(platform::join_path(g_addon_dir, "later.txt")).exists) << "made through the link";
    for (const char* path : {"/file/GOOD/1.png", "/file/GOOD/2.png"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(platform::read_file(build_icon_cache_path(path), text));
        EXPECT_EQ(text, png(300));
#ifndef _WIN32
        // Reading follows links, so the right content alone would not show that the link itself is
        // gone.
        EXPECT_FALSE(fs::is_symlink(build_icon_cache_path(path)));
#endif
    }
    g_addon_dir = saved_dir;
}

TEST_F(IconWorker, LookupsInBatchesOfAHundred)
{
    const std::string prefix = "https://" + g_render_server.host;
    std::string answer = "[";
    // Gives 75 entries, ids 1 to 149. The server sends this same list for both batches, so each
    // answer also names ids that its request did not ask for.
    for (uint32_t id = 1; id <= 150; id += 2) { // every odd id has an icon
        const std::string n = std::to_string(id);
        if (id > 1)
            answer += ',';
        answer.append("{\"id\":").append(n).append(",\"icon\":\"").append(prefix);
        answer.append("/file/S").append(n).append("/").append(n).append(".png\"}");
    }
    answer += "]";
    ASSERT_TRUE(server.set_body(answer, "/v2/skills"));
    // An answer for part of the ids comes as 206 and must be used just like a 200.
    ASSERT_TRUE(server.set_status(206, "/v2/skills"));
    {
        std::lock_guard<std::mutex> lock(g_icon_lock);
        for (uint32_t id = 1; id <= 150; ++id)
            g_pending_skill_ids.push_back(id);
    }
    IconWorkerState state;
    // 150 ids need two passes: the first takes the hundred at the end of the list, 150 down to 51,
    // the second the remaining 50 down to 1.
    EXPECT_EQ(run_icon_worker_pass(state), 1000u);
    EXPECT_EQ(run_icon_worker_pass(state), 1000u);
    const std::vector<std::string> lines = request_lines();
    ASSERT_EQ(lines.size(), 2u);
    // 150 plus 149 to 51 makes exactly one hundred ids, newest first.
    std::string first = "GET /v2/skills?ids=150";
    for (uint32_t id = 149; id >= 51; --id)
        first.append(",").append(std::to_string(id));
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(lines[1].rfind("GET /v2/skills?ids=50,49,", 0), 0u);
    EXPECT_EQ(path_of(3), "/file/S3/3.png");
    EXPECT_EQ(path_of(4), "") << "asked, not answered";
    // The index begins at 51, not at 1, although the first answer named the lower ids too: ids
    // outside the batch are not written. That is also why there are 75 lines in the end and none
    // twice.
    const std::string index = index_text();
    EXPECT_EQ(index.rfind("51\t/file/S51/51.png\n53\t/file/S53/53.png\n", 0), 0u) << "ascending within a batch";
    EXPECT_EQ(std::count(index.begin(), index.end(), '\n'), 75);

    // 404: no icon for any of them, nothing written; known ids are not asked again.
    ASSERT_TRUE(server.set_status(404, "/v2/skills"));
    // Id 3 got its path above, so the request must name 501 and 500 alone.
    pend({3, 500, 501});
    EXPECT_EQ(run_icon_worker_pass(state), 1000u);
    EXPECT_EQ(request_lines().back(), "GET /v2/skills?ids=501,500");
    EXPECT_EQ(path_of(500), "");
    // The two unanswered ids are settled in memory, but the file keeps its 75 lines.
    const std::string after = index_text();
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 75);

    // An index at its read bound gets no more lines: they would never be read.
    ASSERT_TRUE(server.set_status(200, "/v2/skills"));
    ASSERT_TRUE(server.set_body("[{\"id\":201,\"icon\":\"" + prefix + "/file/S201/201.png\"}]", "/v2/skills"));
    // Fills the index to exactly k_icon_index_max bytes. The lookup for 201 still has to give its
    // path for this load; just the line in the file is left out.
    const std::string full = std::string(k_icon_index_max, '#');
    ASSERT_TRUE(platform::write_file_replace(build_icon_index_path(), full));
    pend({201});
    EXPECT_EQ(run_icon_worker_pass(state), 1000u);
    EXPECT_EQ(path_of(201), "/file/S201/201.png");
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both long texts on a failure.
    EXPECT_TRUE(index_text() == full) << "a line added past the bound";
}

TEST_F(IconWorker, FailedLookupsAreRetriedTwice)
{
    ASSERT_TRUE(server.set_status(500, "/v2/skills"));
    pend({7});
    IconWorkerState state;
    // The id stays open after the first and second failure and is settled as having no icon after
    // the third. The passes are called back to back, since the pause of 30000 is returned to the
    // caller rather than waited out inside the pass.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(run_icon_worker_pass(state), 30000u);
        EXPECT_EQ(path_of(7), attempt < 2 ? "<none>" : "") << attempt;
    }
    EXPECT_EQ(run_icon_worker_pass(state), 250u) << "given up for this load";
    EXPECT_EQ(request_lines().size(), 3u);
}

TEST_F(IconWorker, ThreeTransportFailuresStopDownloads)
{
    // Starting a second server and stopping it yields a port that was free a moment ago, so
    // connections to it fail without any answer.
    TestServer gone = TestServer::start(true);
    gone.stop();
    g_render_server.port = gone.port; // nobody listens there
    {
        std::lock_guard<std::mutex> lock(g_icon_lock);
        g_icon_download_queue = {"/file/A/1.png", "/file/A/2.png", "/file/A/3.png", "/file/A/4.png"};
    }
    IconWorkerState state;
    // Four icons are queued but three passes run. The empty queue afterwards shows that the third
    // failure discards the fourth icon without trying it.
    for (int i = 0; i < 3; ++i)
        run_icon_worker_pass(state);
    std::lock_guard<std::mutex> lock(g_icon_lock);
    EXPECT_EQ(g_icon_downloads_disabled, 1);
    EXPECT_TRUE(g_icon_download_queue.empty());
}

// A server that takes the download and never answers, or announces a chunk of 4 GiB and stops inside it.
TEST_F(IconWorker, UnloadDuringADownload)
{
    // Undoes the fixture's setting: with no worker marked as running and autostart on, the first
    // icon request starts a real thread.
    g_icon_worker_running = 0;
    g_icon_worker_autostart = 1;
    platform::remove_manual_clock(); // the worker sleeps for real
    int id = 9;
    for (const char* mode : {"stall", "chunked-huge"}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(server.set_mode(mode));
        // The body may run several times and each run ends unloaded, hence the load at its start.
        // Judging the fastest run keeps one slow moment of the machine from failing the test.
        const long best = fastest_of_three(k_unload_held_bound_ms, [&] {
            if (!loaded)
                load();
            // The count before the request is the mark to wait against, since the server's list
            // still holds the requests of earlier runs. The wait below ends after about 5 seconds
            // (500 times 10 ms) at the latest.
            const size_t held = server.requests().size();
            const std::string n = std::to_string(id++);
            get_render_icon_texture(("QEL_IC_" + n).c_str(), ("/file/SLOW/" + n + ".png").c_str());
            EXPECT_NE(g_icon_worker_thread, nullptr);
            for (int i = 0; i < 500 && server.requests().size() == held; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(server.requests().size(), held + 1) << "the download is held";
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // into the answer's body
            // The clock covers unload() alone, not the wait for the request.
            const auto start = std::chrono::steady_clock::now();
            unload();
            const long took = ms_since(start);
            EXPECT_EQ(g_icon_worker_thread, nullptr);
            std::lock_guard<std::mutex> lock(g_icon_lock);
            EXPECT_TRUE(g_icon_download_queue.empty());
            return took;
        });
        RecordProperty(std::string("unload_ms_") + mode, static_cast<int>(best));
        EXPECT_LT(best, k_unload_held_bound_ms) << "unload waited for the download in flight (the fastest of three)";
    }
}

// Unload while a download waits on the name server: the lookup must not hold it. Needs a name server
// that takes the query and never answers; tests/platform/stalled_lookup.sh provides one (in a network
// and file-system namespace of its own) and names, in QEL_STALLED_LOOKUP, the file it adds a line to
// for every lookup that came.
class IconLookup : public LoadedAddon {
protected:
    // The script adds one line for each lookup, so the number of newlines is the number of lookups
    // so far.
    static size_t lookups(const char* file)
    {
        std::string text;
        platform::read_file(file, text);
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }
};

TEST_F(IconLookup, UnloadDuringANameLookup)
{
    const char* asked = std::getenv("QEL_STALLED_LOOKUP");
    if (!asked || !*asked)
        GTEST_SKIP() << "runs under tests/platform/stalled_lookup.sh";
    load();
    // This fixture does not restore the endpoint, so the test does it at its end. The checks in
    // between are EXPECTs, which do not leave the test early.
    const platform::HttpEndpoint saved = g_render_server;
    // It has to be a name and not an address, or no name lookup would take place.
    g_render_server.host = "render.lookup-stalls.test";
    g_icon_worker_running = 0;
    g_icon_worker_autostart = 1;
    platform::remove_manual_clock(); // the worker sleeps for real
    const long best = fastest_of_three(k_unload_held_bound_ms, [&] {
        if (!loaded)
            load();
        // Earlier runs left lines in the file, so a lookup of this run shows as growth. The wait
        // is limited to about 10 seconds, 1000 times 10 ms.
        const size_t before = lookups(asked);
        get_render_icon_texture("QEL_IC_9", "/file/SLOW/9.png");
        EXPECT_NE(g_icon_worker_thread, nullptr);
        for (int i = 0; i < 1000 && lookups(asked) == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Without a lookup in flight a quick unload would prove nothing.
        EXPECT_GT(lookups(asked), before) << "the name server was never asked";
        const auto start = std::chrono::steady_clock::now();
        unload();
        const long took = ms_since(start);
        EXPECT_EQ(g_icon_worker_thread, nullptr);
        return took;
    });
    RecordProperty("unload_ms", static_cast<int>(best));
    EXPECT_LT(best, k_unload_held_bound_ms) << "unload waited for the name lookup (the fastest of three)";
    g_render_server = saved;
}
