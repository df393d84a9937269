// The HTTP layer against a real server on 127.0.0.1: answers, statuses, the body limit, a closed
// connection, a silent peer, hostile answers (trickled, endless headers, bodies that disagree with
// their length, a redirect), and an abort from another thread. Both builds run the same table; the
// Content-Length rule they share is also read case by case.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/http.h"
#include "platform/thread.h"
#include "tests/support/test_server.h"

namespace {

struct Outcome {
    bool answered;
    int32_t status;
    size_t body_size;
    bool over_limit;
};

Outcome fetch(const platform::HttpEndpoint& endpoint, size_t limit = SIZE_MAX, uint32_t receive_ms = 5000,
              uint32_t total_ms = 0)
{
    platform::HttpTransfer* t = platform::http_open();
    EXPECT_NE(t, nullptr);
    platform::HttpRequest request;
    request.path = "/api/live/ingame?tab=dmg";
    request.user_agent = "test";
    request.body_limit = limit;
    request.timeouts.receive_ms = receive_ms;
    request.timeouts.total_ms = total_ms;
    platform::HttpResponse response;
    const bool answered = platform::http_perform(t, endpoint, request, response);
    platform::http_close(t);
    return {answered, response.status, response.body.size(), response.over_limit};
}

} // namespace

// The length rule both builds apply to the final response's header lines: a body matches its one
// Content-Length (or any number of equal ones), a plain decimal; anything else fails the answer.
TEST(Http, ContentLengthRule)
{
    struct Case {
        const char* what;
        const char* headers; // after the status line
        size_t body;
        bool agrees;
    };
    const Case cases[] = {
        {"no length", "Server: x\r\n", 5, true},
        {"the body's length", "Content-Length: 5\r\n", 5, true},
        {"a shorter body", "Content-Length: 5\r\n", 4, false},
        {"a longer body", "Content-Length: 5\r\n", 6, false},
        {"an empty body of length 0", "Content-Length: 0\r\n", 0, true},
        {"any case, spaces around", "content-LENGTH: \t 5 \r\n", 5, true},
        {"two equal lengths", "Content-Length: 5\r\nServer: x\r\nContent-Length: 5\r\n", 5, true},
        {"two lengths, the body's first", "Content-Length: 5\r\nContent-Length: 6\r\n", 5, false},
        {"two lengths, the body's last", "Content-Length: 6\r\nContent-Length: 5\r\n", 5, false},
        {"three lengths, the odd one last", "Content-Length: 5\r\nContent-Length: 5\r\nContent-Length: 7\r\n", 5,
         false},
        {"a list of lengths in one line", "Content-Length: 5, 5\r\n", 5, false},
        {"a negative length", "Content-Length: -1\r\n", 5, false},
        {"a sign", "Content-Length: +5\r\n", 5, false},
        {"a hex length", "Content-Length: 0x5\r\n", 5, false},
        {"trailing letters", "Content-Length: 5x\r\n", 5, false},
        {"no value", "Content-Length:\r\n", 0, false},
        {"more digits than any body", "Content-Length: 0000000000000000005\r\n", 5, false},
        {"a length beside a transfer coding", "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", 5, false},
        {"a transfer coding after the length", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", 5, false},
        {"a transfer coding alone", "Transfer-Encoding: chunked\r\n", 5, true},
        {"a header that only ends in the name", "X-Content-Length: 9\r\n", 5, true},
    };
    for (const Case& c : cases) {
        const std::string raw = std::string("HTTP/1.1 200 OK\r\n") + c.headers + "\r\n";
        EXPECT_EQ(platform::http_length_agrees(raw, c.body), c.agrees) << c.what;
    }
    // The status line carries no header.
    EXPECT_TRUE(platform::http_length_agrees("HTTP/1.1 200 Content-Length: 9\r\n\r\n", 5));
}

TEST(Http, ModesOfARealServer)
{
    struct Case {
        const char* mode;
        size_t limit;
        Outcome want;
    };
    const size_t five_mib = 5u * 1024u * 1024u;
    const Case cases[] = {
        {"text", SIZE_MAX, {true, 200, 5, false}},
        {"500", SIZE_MAX, {true, 500, 6, false}},
        {"big", SIZE_MAX, {true, 200, five_mib, false}},
        {"close", SIZE_MAX, {false, 0, 0, false}},
    };
    TestServer server = TestServer::start();
    ASSERT_NE(server.port, 0) << "no test server (QEL_TEST_SERVER_PORT_FILE)";
    ASSERT_TRUE(server.set_body("hello"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(server.set_mode(c.mode));
        // The whole transaction may take a minute: under Wine 5 MiB take seconds of many small reads,
        // and on a busy machine more than the default deadline, which the hostile cases test.
        const Outcome got = fetch(server.endpoint(), c.limit, 5000, 60000);
        EXPECT_EQ(got.answered, c.want.answered);
        EXPECT_EQ(got.status, c.want.status);
        EXPECT_EQ(got.body_size, c.want.body_size);
        EXPECT_EQ(got.over_limit, c.want.over_limit);
    }
    // Past the limit reading stops: the answer says so and holds only the start of the body.
    ASSERT_TRUE(server.set_mode("big"));
    const Outcome cut = fetch(server.endpoint(), 4u * 1024u * 1024u, 5000, 60000);
    EXPECT_TRUE(cut.over_limit);
    EXPECT_GT(cut.body_size, 4u * 1024u * 1024u);
    EXPECT_LT(cut.body_size, five_mib);
    server.stop();

    // Nobody listens on the stopped server's port any more.
    EXPECT_FALSE(fetch(server.endpoint()).answered);
}

TEST(Http, HostileAnswersFailAlikeInBothBuilds)
{
    struct Case {
        const char* mode;
        bool answered;
        int32_t status;
    };
    const Case cases[] = {
        // A byte every 50 ms is never a silence; the deadline of the whole transaction ends it.
        {"trickle", false, 0},
        // Header lines without end: the header limit (or the deadline) ends it.
        {"endless-header", false, 0},
        // A body that disagrees with its announced length is no answer.
        {"short-body", false, 0},
        {"long-body", false, 0},
        {"negative-length", false, 0},
        {"two-lengths", false, 0},
        {"two-lengths-last", false, 0},
        // Redirects are not followed: the 302 itself is the answer (and no usable one).
        {"redirect", true, 302},
    };
    TestServer server = TestServer::start();
    ASSERT_NE(server.port, 0);
    ASSERT_TRUE(server.set_body("hello"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(server.set_mode(c.mode));
        const size_t before = server.requests().size();
        const Outcome got = fetch(server.endpoint(), SIZE_MAX, 1500, 1000);
        EXPECT_EQ(got.answered, c.answered);
        if (c.answered) {
            EXPECT_EQ(got.status, c.status);
        }
        EXPECT_EQ(server.requests().size(), before + 1) << "one request, nothing followed";
    }
    server.stop();
}

// Chunked bodies and oversize headers: an answer is whole only with its final chunk (or its full
// length) and every chunk framed as its size line says, a peer that paces its chunks never outlasts
// the deadline, and the header limit holds however the lines are shaped.
TEST(Http, ChunkedAndOversizeAnswersAlikeInBothBuilds)
{
    struct Case {
        const char* mode;
        bool answered;
        size_t body_size;
        bool framing = false; // decided by how the client decodes a chunk's framing
    };
    const Case cases[] = {
        {"chunked", true, 5},
        // One-byte chunks a byte at a time for 10 s: the deadline of 1 s ends it.
        {"chunked-trickle", false, 0},
        // Closed after a whole chunk, and inside one: no final chunk, no answer.
        {"chunked-cut", false, 0},
        {"chunked-cut-inside", false, 0},
        // Broken framing is no answer, however much of the body came: a chunk longer than its size
        // line, a size line that is no number after a good chunk or first, a negative size, a "0x"
        // prefix (natively; see below); a chunk of 4 GiB or more that never comes ends at the deadline.
        {"chunked-long-chunk", false, 0, true},
        {"chunked-bad-size", false, 0, true},
        {"chunked-bad-first", false, 0, true},
        {"chunked-negative", false, 0, true},
        {"chunked-0x", false, 0, true},
        {"chunked-huge", false, 0},
        {"chunked-huger", false, 0},
        // One header line of 200 KB passes the header limit; 60 KB of lines stay under it.
        {"long-header-line", false, 0},
        {"many-headers", true, 5},
        {"many-continues", false, 0},
    };
    TestServer server = TestServer::start();
    ASSERT_NE(server.port, 0);
    ASSERT_TRUE(server.set_body("hello"));
    const uint32_t total_ms = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
#ifdef _WIN32
        // WinHTTP decodes the chunks out of the caller's sight (Wine's takes a size line that is no
        // number for the end of the body), so the framing cases hold for the native client only.
        if (c.framing)
            continue;
#endif
        ASSERT_TRUE(server.set_mode(c.mode));
        const auto start = std::chrono::steady_clock::now();
        const Outcome got = fetch(server.endpoint(), SIZE_MAX, 1500, total_ms);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        RecordProperty(std::string(c.mode) + "_ms", static_cast<int>(took.count()));
        EXPECT_EQ(got.answered, c.answered);
        if (c.answered) {
            EXPECT_EQ(got.status, 200);
            EXPECT_EQ(got.body_size, c.body_size);
        }
        // The deadline bounds every case; three times it leaves room for a busy machine.
        EXPECT_LT(took.count(), 3 * total_ms);
    }
    server.stop();
}

TEST(Http, SilentPeerFailsAfterItsSilence)
{
    TestServer server = TestServer::start();
    ASSERT_NE(server.port, 0);
    ASSERT_TRUE(server.set_mode("stall"));
    platform::HttpEndpoint endpoint;
    endpoint.port = server.port;
    EXPECT_FALSE(fetch(endpoint, SIZE_MAX, 200).answered);
    server.stop();
}

namespace {

struct AbortRun {
    platform::HttpTransfer* transfer;
    platform::HttpEndpoint endpoint;
    uint32_t receive_ms = 0;
    std::atomic<int> done{0};
    bool answered = true;
};

void perform_long(void* arg)
{
    auto* run = static_cast<AbortRun*>(arg);
    platform::HttpRequest request;
    request.path = "/stalled";
    request.user_agent = "test";
    request.timeouts.receive_ms = run->receive_ms;
    request.timeouts.total_ms = 600000;
    platform::HttpResponse response;
    run->answered = platform::http_perform(run->transfer, run->endpoint, request, response);
    run->done = 1;
}

} // namespace

// An abort from another thread ends the request at once, wherever it waits: for an answer that never
// comes (no time-out but the abort's), or inside a chunk that never comes (a size of FFFFFFFF) with
// the receive time-out of the companion link's requests, which a wait in the calling thread would
// wait out.
TEST(Http, AbortFromAnotherThreadEndsAStalledRequest)
{
    struct Case {
        const char* mode;
        uint32_t receive_ms;
        bool in_body; // the wait in question comes after the answer's head
    };
    const Case cases[] = {
        {"stall", 600000, false},
        {"chunked-huge", 1500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TestServer server = TestServer::start();
        ASSERT_NE(server.port, 0);
        ASSERT_TRUE(server.set_body("hello"));
        ASSERT_TRUE(server.set_mode(c.mode));
        AbortRun run;
        run.transfer = platform::http_open();
        run.endpoint.port = server.port;
        run.receive_ms = c.receive_ms;
        platform::Thread* thread = platform::start_thread(perform_long, &run);
        ASSERT_NE(thread, nullptr);
        // Wait until the server holds the request, then abort it.
        for (int i = 0; i < 500 && server.requests().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(server.requests().size(), 1u);
        // Inside the body, the head read: the request waits for the rest of the chunk.
        for (int i = 0; i < 1000 && c.in_body && !platform::http_head_read(run.transfer); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(platform::http_head_read(run.transfer), c.in_body) << "the answer's head";
        const auto aborted = std::chrono::steady_clock::now();
        platform::http_abort(run.transfer);
        ASSERT_TRUE(platform::wait_thread(thread, platform::k_wait_forever));
        const auto ended_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - aborted).count();
        platform::close_thread(thread);
        EXPECT_FALSE(run.answered);
        RecordProperty(std::string(c.mode) + "_abort_ms", static_cast<int>(ended_ms));
        // Well below the receive time-out (1.5 s) that a wait not ended by the abort would last.
        EXPECT_LT(ended_ms, 1000) << "the request ended " << ended_ms << " ms after the abort";
        // An aborted transfer stays aborted: nothing further is sent.
        platform::HttpRequest request;
        request.path = "/after";
        platform::HttpResponse response;
        EXPECT_FALSE(platform::http_perform(run.transfer, run.endpoint, request, response));
        EXPECT_EQ(server.requests().size(), 1u);
        platform::http_close(run.transfer);
        server.stop();
    }
}
