#include "platform/http.h"

#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/files.h"

namespace platform {

// WinHTTP in asynchronous mode: every step is started and then waited for on our own condition, in
// short slices, so that an abort (closing the request handle from another thread) or a silent peer
// ends the wait at once instead of after WinHTTP's own time-outs.

namespace {

enum class Step : uint8_t { none, sent, headers, data, read, error, };

// Shared with WinHTTP's callback thread. Freed only after the request handle's closing
// notification, since a callback may still arrive after the handle was closed.
struct Call {
    std::mutex lock;
    std::condition_variable wake;
    Step step = Step::none;
    DWORD bytes = 0;
    bool closing = false;
    bool aborted = false;
};

} // namespace

struct HttpTransfer {
    std::mutex lock;
    HINTERNET request = nullptr; // the running transaction's request handle
    Call* call = nullptr;
    bool aborted = false;
};

namespace {

void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length)
{
    auto* call = reinterpret_cast<Call*>(context);
    if (!call)
        return; // session and connection handles carry no context
    std::lock_guard<std::mutex> guard(call->lock);
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        call->step = Step::sent;
        break;
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        call->step = Step::headers;
        break;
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
        call->closing = true;
        break;
    default:
        return;
    }
    call->wake.notify_all();
}

std::wstring widen_ascii(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (char c : text)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

// Waits for `want` (or an error, an abort or `limit` of silence); true when `want` arrived.
bool wait_for(Call& call, Step want, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> guard(call.lock);
    for (;;) {
        if (call.aborted || call.closing || call.step == Step::error)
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

void arm(Call& call)
{
    std::lock_guard<std::mutex> guard(call.lock);
    call.step = Step::none;
}

} // namespace

HttpTransfer* http_open() { return new (std::nothrow) HttpTransfer; }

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
        WinHttpCloseHandle(transfer->request);
        transfer->request = nullptr;
    }
}

void http_close(HttpTransfer* transfer) { delete transfer; }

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
    std::vector<std::string> trusted;
    const bool check_trust = endpoint.secure && !endpoint.trust_file.empty();
    if (check_trust) {
        trusted = read_pem_certificates(endpoint.trust_file);
        if (trusted.empty())
            return false;
    }

    const std::wstring agent = widen_ascii(request.user_agent ? request.user_agent : "");
    const DWORD access = endpoint.system_proxy ? WINHTTP_ACCESS_TYPE_DEFAULT_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY;
    HINTERNET session = WinHttpOpen(agent.c_str(), access, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                    WINHTTP_FLAG_ASYNC);
    if (!session)
        return false;
    const HttpTimeouts& t = request.timeouts;
    WinHttpSetTimeouts(session, static_cast<int>(t.resolve_ms), static_cast<int>(t.connect_ms),
                       static_cast<int>(t.send_ms), static_cast<int>(t.receive_ms));
    if (WinHttpSetStatusCallback(session, on_status, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0) ==
        WINHTTP_INVALID_STATUS_CALLBACK) {
        WinHttpCloseHandle(session);
        return false;
    }
    const std::wstring host = widen_ascii(endpoint.host);
    HINTERNET connection = WinHttpConnect(session, host.c_str(), endpoint.port, 0);
    if (!connection) {
        WinHttpCloseHandle(session);
        return false;
    }

    Call* call = new (std::nothrow) Call;
    HINTERNET req = nullptr;
    if (call) {
        const std::wstring verb = widen_ascii(request.verb ? request.verb : "GET");
        const std::wstring path = widen_ascii(request.path);
        std::lock_guard<std::mutex> guard(transfer->lock);
        if (!transfer->aborted)
            req = WinHttpOpenRequest(connection, verb.c_str(), path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, endpoint.secure ? WINHTTP_FLAG_SECURE : 0);
        if (req) {
            DWORD_PTR context = reinterpret_cast<DWORD_PTR>(call);
            WinHttpSetOption(req, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
            transfer->request = req;
            transfer->call = call;
        }
    }
    if (!req) {
        delete call;
        WinHttpCloseHandle(connection);
        WinHttpCloseHandle(session);
        return false;
    }

    const auto connect_and_send = std::chrono::milliseconds(t.resolve_ms + t.connect_ms + t.send_ms);
    const auto silence = std::chrono::milliseconds(t.receive_ms);
    bool answered = false;
    const std::wstring headers = widen_ascii(request.headers);
    if (check_trust) {
        DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
        WinHttpSetOption(req, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
    }
    arm(*call);
    const BOOL started = WinHttpSendRequest(
        req, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(), static_cast<DWORD>(headers.size()),
        request.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(request.body.data()),
        static_cast<DWORD>(request.body.size()), static_cast<DWORD>(request.body.size()),
        reinterpret_cast<DWORD_PTR>(call));
    // The trust check runs once the handshake is done; a request to an untrusted server has then
    // been sent (it carries no body and nothing secret), but its answer is never read.
    if (started && wait_for(*call, Step::sent, connect_and_send) &&
        (!check_trust || server_certificate_trusted(req, trusted))) {
        arm(*call);
        if (WinHttpReceiveResponse(req, nullptr) && wait_for(*call, Step::headers, silence)) {
            DWORD status = 0;
            DWORD size = sizeof status;
            if (!WinHttpQueryHeaders(req, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                     WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
                status = 0;
            response.status = static_cast<int32_t>(status);
            answered = true;
            for (;;) {
                arm(*call);
                if (!WinHttpQueryDataAvailable(req, nullptr) || !wait_for(*call, Step::data, silence)) {
                    answered = false;
                    break;
                }
                const DWORD available = call->bytes;
                if (available == 0)
                    break;
                const size_t old = response.body.size();
                response.body.resize(old + available);
                arm(*call);
                if (!WinHttpReadData(req, response.body.data() + old, available, nullptr) ||
                    !wait_for(*call, Step::read, silence)) {
                    response.body.resize(old);
                    answered = false;
                    break;
                }
                response.body.resize(old + call->bytes);
                if (call->bytes == 0)
                    break;
                if (response.body.size() > request.body_limit) {
                    response.over_limit = true;
                    break;
                }
            }
        }
    }

    // Close the request unless an abort already did, then wait for its closing notification before the
    // call's memory goes. Without one in time the call is left allocated: a late callback must not
    // find it freed. After an abort the wait is short: Wine sends the notification only once the
    // pending receive has timed out, and unload must not wait for that.
    bool aborted = false;
    {
        std::lock_guard<std::mutex> guard(transfer->lock);
        aborted = transfer->aborted;
        if (transfer->request == req) {
            WinHttpCloseHandle(req);
            transfer->request = nullptr;
        }
        transfer->call = nullptr;
    }
    bool closed = false;
    {
        std::unique_lock<std::mutex> guard(call->lock);
        const auto limit = aborted ? std::chrono::milliseconds(20) : std::chrono::milliseconds(2000);
        closed = call->wake.wait_for(guard, limit, [call] { return call->closing; });
    }
    if (closed)
        delete call;
    WinHttpCloseHandle(connection);
    WinHttpCloseHandle(session);
    return answered && !aborted;
}

} // namespace platform
