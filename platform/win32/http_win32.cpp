#include "platform/http.h"

#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/files.h"

namespace platform {

// WinHTTP in asynchronous mode: every step is started and then waited for on our own condition, in
// short slices, so that an abort (closing the request handle from another thread), a silent peer or
// the transaction's deadline ends the wait at once instead of after WinHTTP's own time-outs.
//
// WinHTTP calls on_status, in this module, from its own threads until each of a transaction's three
// handles (session, connection, request) has sent its closing notification. Under Wine an aborted
// request sends it only once its pending receive has ended, which may be seconds later. A transaction
// whose handles are not all closed when it returns is handed to a keeper thread that holds a reference
// to this module until they are: unload returns at once, and the module is unmapped only after WinHTTP
// is done with it (the keeper drops the reference with FreeLibraryAndExitThread). WinHTTP itself is
// pinned, since its worker threads may still be unwinding when this module, its last user, goes.

namespace {

enum class Step : uint8_t { none, sent, headers, data, read, error, };

using Clock = std::chrono::steady_clock;

constexpr int k_handles_per_call = 3;
// The least one read of the body asks for, whatever the stack says is available.
constexpr DWORD k_read_block = 64u * 1024u;

// Shared with WinHTTP's callback threads: the context of all three handles of one transaction. Freed
// only after all three closing notifications, the last thing WinHTTP sends for a handle.
struct Call {
    std::mutex lock;
    std::condition_variable wake;
    Step step = Step::none;
    DWORD bytes = 0;
    int closed = 0; // closing notifications so far
    bool aborted = false;
    // What the socket delivered: WinHTTP hides the framing of a body (and under Wine a peer that
    // closes inside a chunked body looks like its end), but it reports every receive.
    uint64_t received = 0;         // bytes received so far
    uint64_t head_received = 0;    // bytes received when the header block was complete
    bool peer_closed = false;      // a receive found the connection closed
    // A body read (into `buffer`) or the ask for the bytes available runs on a pool thread
    // (read_on_pool); meanwhile the request handle is closed only by that thread, once its call has
    // returned.
    HINTERNET request = nullptr;
    std::vector<char> buffer;
    bool pool_read = false;
    bool pool_query = false; // the pool's call asks for the bytes available instead of reading
    bool close_after_read = false;
};

} // namespace

struct HttpTransfer {
    std::mutex lock;
    HINTERNET request = nullptr; // the running transaction's request handle
    Call* call = nullptr;
    bool aborted = false;
    std::atomic<bool> head_read{false};
};

namespace {

void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length)
{
    auto* call = reinterpret_cast<Call*>(context);
    if (!call)
        return;
    std::lock_guard<std::mutex> guard(call->lock);
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        call->step = Step::sent;
        break;
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        call->head_received = call->received;
        call->step = Step::headers;
        break;
    case WINHTTP_CALLBACK_STATUS_RESPONSE_RECEIVED:
        if (info && length >= sizeof(DWORD)) {
            const DWORD n = *static_cast<DWORD*>(info);
            call->received += n;
            if (n == 0)
                call->peer_closed = true;
        }
        return; // nobody waits for this
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
        call->bytes = info ? *static_cast<DWORD*>(info) : 0;
        call->step = Step::data;
        break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        call->bytes = length;
        call->step = Step::read;
        break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        call->step = Step::error;
        break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
        ++call->closed;
        break;
    default:
        return;
    }
    call->wake.notify_all();
}

// Closes the request handle now or, while a body read holds it on the pool, once that read returns.
void close_request(Call& call, HINTERNET req)
{
    {
        std::lock_guard<std::mutex> guard(call.lock);
        if (call.pool_read) {
            call.close_after_read = true;
            return;
        }
    }
    WinHttpCloseHandle(req);
}

// Under Wine a read that takes the last byte of a chunk goes on, in the calling thread, to read the
// next chunk's size line for as long as the peer takes to send it (up to the receive time-out per
// byte), and the ask for the bytes available waits there for a chunk that never comes (a size of
// FFFFFFFF). On a pool thread those waits hold neither the worker nor an unload; the keeper keeps
// this module mapped until the call's handles are closed, which waits for this call.
VOID CALLBACK read_on_pool(PTP_CALLBACK_INSTANCE, PVOID context)
{
    auto* call = static_cast<Call*>(context);
    HINTERNET req = nullptr;
    void* into = nullptr;
    DWORD size = 0;
    bool query = false;
    {
        std::lock_guard<std::mutex> guard(call->lock);
        req = call->request;
        into = call->buffer.data();
        size = static_cast<DWORD>(call->buffer.size());
        query = call->pool_query;
    }
    const BOOL started = query ? WinHttpQueryDataAvailable(req, nullptr) : WinHttpReadData(req, into, size, nullptr);
    bool close = false;
    {
        std::lock_guard<std::mutex> guard(call->lock);
        call->pool_read = false;
        close = call->close_after_read;
        if (!started)
            call->step = Step::error;
        call->wake.notify_all();
    }
    if (close)
        WinHttpCloseHandle(req);
}

// Starts one body read of `size` bytes on the pool, or with `query` the ask for the bytes available;
// false when it cannot be started.
bool start_pool_read(Call& call, HINTERNET req, DWORD size, bool query = false)
{
    {
        std::lock_guard<std::mutex> guard(call.lock);
        call.request = req;
        if (!query)
            call.buffer.resize(size);
        call.step = Step::none;
        call.pool_read = true;
        call.pool_query = query;
    }
    if (TrySubmitThreadpoolCallback(read_on_pool, &call, nullptr))
        return true;
    std::lock_guard<std::mutex> guard(call.lock);
    call.pool_read = false;
    return false;
}

// After the read's completion: waits until the pool thread has left WinHttpReadData.
bool pool_read_returned(Call& call, Clock::time_point end)
{
    std::unique_lock<std::mutex> guard(call.lock);
    while (call.pool_read) {
        if (call.aborted || Clock::now() >= end)
            return false;
        call.wake.wait_for(guard, std::chrono::milliseconds(5));
    }
    return true;
}

// [SECTION] Calls that outlive their transaction

std::mutex g_keeper_lock;
std::vector<Call*>* g_unclosed = nullptr; // under g_keeper_lock; never freed (outlives static teardown)
bool g_keeper_running = false;

bool all_closed(Call* call)
{
    std::lock_guard<std::mutex> guard(call->lock);
    return call->closed >= k_handles_per_call;
}

DWORD WINAPI keep_module_until_closed(LPVOID module)
{
    for (;;) {
        std::vector<Call*> done;
        bool empty = false;
        {
            std::lock_guard<std::mutex> guard(g_keeper_lock);
            std::vector<Call*>& list = *g_unclosed;
            for (size_t i = 0; i < list.size();) {
                if (all_closed(list[i])) {
                    done.push_back(list[i]);
                    list[i] = list.back();
                    list.pop_back();
                } else {
                    ++i;
                }
            }
            empty = list.empty();
            if (empty)
                g_keeper_running = false;
        }
        if (!done.empty()) {
            Sleep(20); // the callback that sent the last notification has returned by now
            for (Call* call : done)
                delete call;
        }
        if (empty)
            break;
        Sleep(10);
    }
    FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
}

// Takes over a call whose handles are closed but not all notified yet.
void keep_until_closed(Call* call)
{
    std::lock_guard<std::mutex> guard(g_keeper_lock);
    if (!g_unclosed)
        g_unclosed = new (std::nothrow) std::vector<Call*>;
    if (!g_unclosed)
        return; // the call is leaked: a late callback finds it whole
    g_unclosed->push_back(call);
    if (g_keeper_running)
        return;
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&on_status), &self))
        return;
    if (HANDLE thread = CreateThread(nullptr, 0, keep_module_until_closed, self, 0, nullptr)) {
        CloseHandle(thread);
        g_keeper_running = true;
        return;
    }
    // No keeper: this module must then never be unmapped under WinHTTP's callbacks.
    FreeLibrary(self);
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&on_status), &self);
}

void pin_winhttp()
{
    static std::once_flag once;
    std::call_once(once, [] {
        HMODULE module = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"winhttp.dll", &module);
    });
}

std::wstring widen_ascii(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (char c : text)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

// Waits for `want` (or an error, an abort, `limit` of silence or the transaction's `deadline`); true
// when `want` arrived.
bool wait_for(Call& call, Step want, std::chrono::milliseconds limit, Clock::time_point end)
{
    const auto deadline = std::min(Clock::now() + limit, end);
    std::unique_lock<std::mutex> guard(call.lock);
    for (;;) {
        if (call.aborted || call.closed > 0 || call.step == Step::error)
            return false;
        if (call.step == want) {
            call.step = Step::none;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        call.wake.wait_for(guard, std::chrono::milliseconds(5));
    }
}

// The DER bytes of every certificate in a PEM file; empty when it cannot be read.
std::vector<std::string> read_pem_certificates(const std::string& path)
{
    std::vector<std::string> out;
    std::string text;
    if (!read_file(path, text, 1u << 20))
        return out;
    static const std::string begin = "-----BEGIN CERTIFICATE-----";
    static const std::string end = "-----END CERTIFICATE-----";
    size_t at = 0;
    while ((at = text.find(begin, at)) != std::string::npos) {
        const size_t stop = text.find(end, at);
        if (stop == std::string::npos)
            break;
        std::string der;
        uint32_t bits = 0;
        int count = 0;
        for (size_t i = at + begin.size(); i < stop; ++i) {
            const char c = text[i];
            int v = -1;
            if (c >= 'A' && c <= 'Z') v = c - 'A';
            else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
            else if (c >= '0' && c <= '9') v = c - '0' + 52;
            else if (c == '+') v = 62;
            else if (c == '/') v = 63;
            if (v < 0)
                continue; // line breaks and the padding
            bits = (bits << 6) | static_cast<uint32_t>(v);
            count += 6;
            if (count >= 8) {
                count -= 8;
                der.push_back(static_cast<char>((bits >> count) & 0xFF));
            }
        }
        if (!der.empty())
            out.push_back(der);
        at = stop + end.size();
    }
    return out;
}

// With a trust file the handshake accepts an unknown root, so the server's certificate must then be,
// byte for byte, one of the file's. Name and date checks stay on.
bool server_certificate_trusted(HINTERNET request, const std::vector<std::string>& trusted)
{
    PCCERT_CONTEXT cert = nullptr;
    DWORD size = sizeof cert;
    if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &cert, &size) || !cert)
        return false;
    const std::string der(reinterpret_cast<const char*>(cert->pbCertEncoded), cert->cbCertEncoded);
    CertFreeCertificateContext(cert);
    for (const std::string& t : trusted)
        if (t == der)
            return true;
    return false;
}

// Wine keeps only the first 1,459 bytes of a header line and ignores the header size option, so
// what it hands over can be far smaller than what came. The bytes received until the header block
// was complete count instead; they may hold the start of the body, at most one receive buffer.
constexpr uint64_t k_receive_buffer_slack = 16u * 1024u;

bool head_over_limit(Call& call)
{
    std::lock_guard<std::mutex> guard(call.lock);
    return call.head_received > k_http_header_limit + k_receive_buffer_slack;
}

// A chunked body ends with its final chunk, never with the connection: a body that saw the peer
// close was cut. (After the final chunk nothing more is read, so a whole body never sees it.)
bool cut_chunked(Call& call, std::string_view head)
{
    if (!http_chunked(head))
        return false;
    std::lock_guard<std::mutex> guard(call.lock);
    return call.peer_closed;
}

void arm(Call& call)
{
    std::lock_guard<std::mutex> guard(call.lock);
    call.step = Step::none;
}

} // namespace

HttpTransfer* http_open()
{
    pin_winhttp();
    return new (std::nothrow) HttpTransfer;
}

void http_abort(HttpTransfer* transfer)
{
    if (!transfer)
        return;
    std::lock_guard<std::mutex> guard(transfer->lock);
    transfer->aborted = true;
    if (transfer->call) {
        std::lock_guard<std::mutex> call_guard(transfer->call->lock);
        transfer->call->aborted = true;
        transfer->call->wake.notify_all();
    }
    if (transfer->request) {
        close_request(*transfer->call, transfer->request);
        transfer->request = nullptr;
    }
}

void http_close(HttpTransfer* transfer) { delete transfer; }

bool http_head_read(const HttpTransfer* transfer) { return transfer && transfer->head_read.load(); }

namespace {

// The final response's header lines as one text (CR LF separated).
std::string raw_headers(HINTERNET req)
{
    DWORD size = 0;
    WinHttpQueryHeaders(req, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
    if (size == 0 || size > 2 * k_http_header_limit + 2)
        return {};
    std::wstring wide(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(req, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, wide.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return {};
    wide.resize(size / sizeof(wchar_t));
    std::string out;
    out.reserve(wide.size());
    for (wchar_t c : wide)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

} // namespace

bool http_perform(HttpTransfer* transfer, const HttpEndpoint& endpoint, const HttpRequest& request,
                  HttpResponse& response)
{
    response = HttpResponse{};
    if (!transfer)
        return false;
    {
        std::lock_guard<std::mutex> guard(transfer->lock);
        if (transfer->aborted)
            return false;
    }
    transfer->head_read = false;
    std::vector<std::string> trusted;
    const bool check_trust = endpoint.secure && !endpoint.trust_file.empty();
    if (check_trust) {
        trusted = read_pem_certificates(endpoint.trust_file);
        if (trusted.empty())
            return false;
    }
    const HttpTimeouts& t = request.timeouts;
    const auto deadline = Clock::now() + std::chrono::milliseconds(t.total());

    Call* call = new (std::nothrow) Call;
    if (!call)
        return false;
    // Every handle gets the call as its context, so the closing notifications of all three reach it.
    // Until a handle exists no notification can come; handles that were made count as open.
    const DWORD_PTR context = reinterpret_cast<DWORD_PTR>(call);
    int opened = 0;
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET req = nullptr;

    const std::wstring agent = widen_ascii(request.user_agent ? request.user_agent : "");
    const DWORD access = endpoint.system_proxy ? WINHTTP_ACCESS_TYPE_DEFAULT_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY;
    session = WinHttpOpen(agent.c_str(), access, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    if (session) {
        ++opened;
        WinHttpSetOption(session, WINHTTP_OPTION_CONTEXT_VALUE, const_cast<DWORD_PTR*>(&context), sizeof context);
        WinHttpSetTimeouts(session, static_cast<int>(t.resolve_ms), static_cast<int>(t.connect_ms),
                           static_cast<int>(t.send_ms), static_cast<int>(t.receive_ms));
        DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
        WinHttpSetOption(session, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
        if (WinHttpSetStatusCallback(session, on_status, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0) !=
            WINHTTP_INVALID_STATUS_CALLBACK) {
            const std::wstring host = widen_ascii(endpoint.host);
            connection = WinHttpConnect(session, host.c_str(), endpoint.port, 0);
        } else {
            WinHttpCloseHandle(session); // without the callback it notifies nobody
            session = nullptr;
            opened = 0;
        }
    }
    if (connection) {
        ++opened;
        WinHttpSetOption(connection, WINHTTP_OPTION_CONTEXT_VALUE, const_cast<DWORD_PTR*>(&context), sizeof context);
        const std::wstring verb = widen_ascii(request.verb ? request.verb : "GET");
        const std::wstring path = widen_ascii(request.path);
        std::lock_guard<std::mutex> guard(transfer->lock);
        if (!transfer->aborted)
            req = WinHttpOpenRequest(connection, verb.c_str(), path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, endpoint.secure ? WINHTTP_FLAG_SECURE : 0);
        if (req) {
            ++opened;
            WinHttpSetOption(req, WINHTTP_OPTION_CONTEXT_VALUE, const_cast<DWORD_PTR*>(&context), sizeof context);
            transfer->request = req;
            transfer->call = call;
        }
    }

    bool answered = false;
    if (req) {
        const auto connect_and_send = std::chrono::milliseconds(t.resolve_ms + t.connect_ms + t.send_ms);
        const auto silence = std::chrono::milliseconds(t.receive_ms);
        const std::wstring headers = widen_ascii(request.headers);
        if (check_trust) {
            DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
            WinHttpSetOption(req, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
        }
        DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
        WinHttpSetOption(req, WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof no_redirects);
        // Wine's WinHTTP ignores the header limit (and reads on after an abort while a peer keeps
        // sending header lines); there the deadline ends the wait and the keeper holds this module.
        DWORD header_limit = static_cast<DWORD>(k_http_header_limit);
        WinHttpSetOption(req, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &header_limit, sizeof header_limit);
        // The wait for the status line has a time-out of its own, not set by WinHttpSetTimeouts; under
        // Wine an aborted request sends its closing notices only once that wait has ended.
        DWORD response_wait = t.receive_ms;
        WinHttpSetOption(req, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_wait, sizeof response_wait);
        arm(*call);
        const BOOL started = WinHttpSendRequest(
            req, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(), static_cast<DWORD>(headers.size()),
            request.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(request.body.data()),
            static_cast<DWORD>(request.body.size()), static_cast<DWORD>(request.body.size()), context);
        // The trust check runs once the handshake is done; a request to an untrusted server has then
        // been sent (it carries no body and nothing secret), but its answer is never read.
        if (started && wait_for(*call, Step::sent, connect_and_send, deadline) &&
            (!check_trust || server_certificate_trusted(req, trusted))) {
            arm(*call);
            if (WinHttpReceiveResponse(req, nullptr) && wait_for(*call, Step::headers, silence, deadline)) {
                transfer->head_read = true;
                DWORD status = 0;
                DWORD size = sizeof status;
                if (!WinHttpQueryHeaders(req, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                         WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
                    status = 0;
                response.status = static_cast<int32_t>(status);
                const std::string head = raw_headers(req);
                answered = !head.empty() && head.size() <= k_http_header_limit && !head_over_limit(*call);
                while (answered) {
                    // A step may complete at once (Wine reads a chunked body in the calling thread
                    // while bytes keep coming), so the deadline is checked here, not only while waiting.
                    if (Clock::now() >= deadline) {
                        answered = false;
                        break;
                    }
                    if (!start_pool_read(*call, req, 0, true) || !wait_for(*call, Step::data, silence, deadline) ||
                        !pool_read_returned(*call, deadline)) {
                        answered = false;
                        break;
                    }
                    const DWORD available = call->bytes;
                    if (available == 0)
                        break;
                    // Wine's WinHTTP offers at most 8 KiB at a time: reading only that took 529 pairs of
                    // pool calls for a 4 MiB answer, which a busy processor stretched past the deadline.
                    // A larger read is filled from the socket as the bytes come.
                    const DWORD want = std::max<DWORD>(available, k_read_block);
                    if (!start_pool_read(*call, req, want) || !wait_for(*call, Step::read, silence, deadline) ||
                        !pool_read_returned(*call, deadline)) {
                        answered = false;
                        break;
                    }
                    const DWORD got = std::min<DWORD>(call->bytes, want);
                    response.body.append(call->buffer.data(), got);
                    if (got == 0)
                        break;
                    if (response.body.size() > request.body_limit) {
                        response.over_limit = true;
                        break;
                    }
                }
                const bool bodiless = status < 200 || status == 204 || status == 304;
                if (answered && !response.over_limit && !bodiless &&
                    (!http_length_agrees(head, response.body.size()) || cut_chunked(*call, head)))
                    answered = false;
            }
        }
    }

    // Close every handle (the request unless an abort already did), then wait for their closing
    // notifications before the call's memory goes. After an abort, or when they do not come soon, the
    // keeper takes the call over: unload must not wait for Wine's pending receive.
    bool aborted = false;
    {
        std::lock_guard<std::mutex> guard(transfer->lock);
        aborted = transfer->aborted;
        if (req && transfer->request == req)
            close_request(*call, req);
        transfer->request = nullptr;
        transfer->call = nullptr;
    }
    if (connection)
        WinHttpCloseHandle(connection);
    if (session)
        WinHttpCloseHandle(session);
    bool closed = false;
    {
        std::unique_lock<std::mutex> guard(call->lock);
        // After an abort only a look: even a wait of no time costs a time slice under Wine.
        closed = call->closed >= opened ||
                 (!aborted && call->wake.wait_for(guard, std::chrono::milliseconds(200),
                                                  [call, opened] { return call->closed >= opened; }));
        if (!closed)
            call->closed += k_handles_per_call - opened; // handles never made send nothing
    }
    if (closed)
        delete call;
    else
        keep_until_closed(call);
    return answered && !aborted;
}

} // namespace platform
