// One HTTP(S) transaction at a time per transfer, abortable from another thread: libcurl's multi
// interface natively, WinHTTP in asynchronous mode on Windows. Both wait in short slices on the
// transfer's own wake-up, so an abort ends the wait at once. (Under Wine, closing a handle did not end
// a synchronous WinHTTP call, and a silent server held a request for its whole timeout.)
//
// Both builds give the same answer to the same bytes: redirects are never followed (the 3xx is the
// answer), a response whose header block passes k_http_header_limit, or that follows more than
// k_http_interim_limit interim (1xx) responses, fails, and a body that disagrees
// with its Content-Length (shorter, longer, a length that is no plain number, two lengths that differ,
// or a length beside a transfer coding) is a failed transaction, not a short answer; so is a chunked
// body without its final chunk. Broken chunk framing (a chunk longer than its size line, a size line
// that is no hex number, negative or with a "0x" prefix) fails natively; WinHTTP decodes the chunks
// out of our sight, and Wine's takes a size line that is no number for the body's end.
//
// Certificates of HTTPS peers are always verified. A trust file only adds roots; there is no switch
// that turns verification off.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct HttpEndpoint {
    std::string host = "127.0.0.1";
    uint16_t port = 80;
    bool secure = false;
    // Plain requests to the companion go direct; downloads from the game's servers use the system's
    // proxy configuration.
    bool system_proxy = false;
    // PEM file with extra root certificates (tests only; production leaves it empty). An unreadable
    // file fails the request rather than falling back to anything.
    std::string trust_file;
};

struct HttpTimeouts {
    uint32_t resolve_ms = 600;
    uint32_t connect_ms = 600;
    uint32_t send_ms = 800;
    uint32_t receive_ms = 1500; // longest silence while waiting for or reading the answer
    // The whole transaction, however the peer paces its bytes; 0: the sum of the four above. A peer
    // that sends a byte now and then never falls silent, so only this ends it.
    uint32_t total_ms = 0;

    uint32_t total() const { return total_ms ? total_ms : resolve_ms + connect_ms + send_ms + receive_ms; }
};

// Status line and header lines of one response together.
constexpr size_t k_http_header_limit = 64u * 1024u;
// Interim responses before the final one (none is ever asked for: no request sends "Expect").
// WinHTTP under Wine takes none at all; the count is ours only where the stack leaves it to us.
constexpr int k_http_interim_limit = 8;

struct HttpRequest {
    const char* verb = "GET";
    std::string_view path;         // ASCII, sent as it stands
    std::string_view headers;      // "Name: value\r\n" lines
    std::string_view body;         // empty: none
    const char* user_agent = "";
    HttpTimeouts timeouts;
    size_t body_limit = SIZE_MAX;  // reading stops once the body holds more than this
};

struct HttpResponse {
    int32_t status = 0;       // 0 when none could be read
    std::string body;
    bool over_limit = false;  // the body passed body_limit; `body` holds only its start
};

struct HttpTransfer;

// Null when the system's HTTP stack cannot be set up.
HttpTransfer* http_open();
// Runs one transaction; true when an answer with a status line arrived (any status). False for a
// failed connection, a time-out or an abort. Only one thread at a time per transfer.
bool http_perform(HttpTransfer* transfer, const HttpEndpoint& endpoint, const HttpRequest& request,
                  HttpResponse& response);
// From any thread, at most while http_perform may run: the running or next transaction fails at once.
// Returns without waiting for it.
void http_abort(HttpTransfer* transfer);
// After http_perform has returned (or never ran).
void http_close(HttpTransfer* transfer);
// From any thread: whether the running transaction (or the last one) has read the status line and
// headers of its final answer; what it waits for after that is the body.
bool http_head_read(const HttpTransfer* transfer);

// The length check of both builds: false when `raw_headers` (the final response's header lines, CR LF
// separated) carry a Content-Length that `body_size` does not match, one that is no plain decimal,
// two that differ, or one beside a Transfer-Encoding. No Content-Length: true.
bool http_length_agrees(std::string_view raw_headers, size_t body_size);
// True when `raw_headers` carry a Transfer-Encoding whose last coding is "chunked".
bool http_chunked(std::string_view raw_headers);

} // namespace platform
