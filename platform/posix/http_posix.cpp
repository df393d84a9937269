#include "platform/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <new>

namespace platform {

struct HttpTransfer {
    CURLM* multi = nullptr;
    std::atomic<bool> aborted{false};
    std::atomic<bool> head_read{false};
};

namespace {

struct Progress {
    HttpResponse* response;
    size_t limit;
    curl_off_t seen = -1; // uploaded + downloaded bytes at the last look
    std::chrono::steady_clock::time_point last_activity;
    std::string headers;  // the latest response's status and header lines
    int interim = 0;      // interim (1xx) responses so far
    bool headers_over_limit = false;
    bool excess = false;  // more body bytes came than the Content-Length announced
    std::atomic<bool>* head_read = nullptr;
};

size_t on_header(char* data, size_t size, size_t count, void* user)
{
    auto* p = static_cast<Progress*>(user);
    const size_t n = size * count;
    if (n >= 5 && std::string_view(data, 5) == "HTTP/") {
        if (!p->headers.empty() && ++p->interim > k_http_interim_limit) {
            p->headers_over_limit = true;
            return 0;
        }
        p->headers.clear(); // a new response (after a 1xx): only the last one counts
    }
    if (p->headers.size() + n > k_http_header_limit) {
        p->headers_over_limit = true;
        return 0; // ends the transfer
    }
    p->headers.append(data, n);
    // The blank line ends a head; an interim one's status starts with 1.
    const size_t space = p->headers.find(' ');
    if (n == 2 && data[0] == '\r' && data[1] == '\n' && space != std::string::npos && space + 1 < p->headers.size() &&
        p->headers[space + 1] != '1')
        p->head_read->store(true);
    return n;
}

// libcurl reads only the announced length and tells of bytes beyond it only in its log text.
int on_debug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    static constexpr std::string_view k_excess = "Excess found";
    if (type == CURLINFO_TEXT && size >= k_excess.size() && std::string_view(data, k_excess.size()) == k_excess)
        static_cast<Progress*>(user)->excess = true;
    return 0;
}

// libcurl's resolver thread may outlive a transfer that unload abandoned during a name lookup (it is
// detached, not joined, so unload need not wait for the lookup): keep libcurl mapped for the rest of
// the process so that the thread never runs in unmapped code.
void pin_libcurl()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&curl_easy_init), &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

size_t on_body(char* data, size_t size, size_t count, void* user)
{
    auto* p = static_cast<Progress*>(user);
    const size_t n = size * count;
    p->response->body.append(data, n);
    p->last_activity = std::chrono::steady_clock::now();
    if (p->response->body.size() > p->limit) {
        p->response->over_limit = true;
        return CURL_WRITEFUNC_ERROR; // ends the transfer; the caller sees over_limit
    }
    return n;
}

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    auto* p = static_cast<Progress*>(user);
    if (dlnow + ulnow != p->seen) {
        p->seen = dlnow + ulnow;
        p->last_activity = std::chrono::steady_clock::now();
    }
    return 0;
}

bool readable(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

} // namespace

HttpTransfer* http_open()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        pin_libcurl();
    });
    if (!ready)
        return nullptr;
    auto* t = new (std::nothrow) HttpTransfer;
    if (!t)
        return nullptr;
    t->multi = curl_multi_init();
    if (!t->multi) {
        delete t;
        return nullptr;
    }
    return t;
}

void http_abort(HttpTransfer* transfer)
{
    if (!transfer)
        return;
    transfer->aborted.store(true);
    curl_multi_wakeup(transfer->multi); // ends a curl_multi_poll of the other thread
}

void http_close(HttpTransfer* transfer)
{
    if (!transfer)
        return;
    curl_multi_cleanup(transfer->multi);
    delete transfer;
}

bool http_head_read(const HttpTransfer* transfer) { return transfer && transfer->head_read.load(); }

bool http_perform(HttpTransfer* transfer, const HttpEndpoint& endpoint, const HttpRequest& request,
                  HttpResponse& response)
{
    response = HttpResponse{};
    if (!transfer || transfer->aborted.load())
        return false;
    transfer->head_read = false;
    if (endpoint.secure && !endpoint.trust_file.empty() && !readable(endpoint.trust_file))
        return false;
    CURL* easy = curl_easy_init();
    if (!easy)
        return false;

    std::string url = endpoint.secure ? "https://" : "http://";
    url += endpoint.host;
    url += ':';
    url += std::to_string(endpoint.port);
    url.append(request.path.data(), request.path.size());

    curl_slist* headers = nullptr;
    std::string_view rest = request.headers;
    while (!rest.empty()) {
        const size_t end = rest.find("\r\n");
        const std::string line(rest.substr(0, end));
        if (!line.empty())
            headers = curl_slist_append(headers, line.c_str());
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
    }
    headers = curl_slist_append(headers, "Expect:"); // no 100-continue round trip for POST bodies

    Progress progress{&response, request.body_limit, -1, {}, {}, 0, false, false};
    const auto started = std::chrono::steady_clock::now();
    progress.last_activity = started;
    progress.head_read = &transfer->head_read;
    const auto total = std::chrono::milliseconds(request.timeouts.total());

    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, request.user_agent);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.timeouts.resolve_ms + request.timeouts.connect_ms));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &progress);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &progress);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, on_debug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &progress);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L); // only for on_debug; nothing is printed
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeouts.total()));
    // An abort during a name lookup leaves the resolver thread behind instead of joining it.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    if (!endpoint.system_proxy)
        curl_easy_setopt(easy, CURLOPT_PROXY, ""); // an empty proxy also ignores the environment's
    if (endpoint.secure) {
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // The trust file replaces the bundle file only; the system's certificate folder stays.
        if (!endpoint.trust_file.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, endpoint.trust_file.c_str());
    }
    const std::string verb = request.verb ? request.verb : "GET";
    if (verb == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else if (verb != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.c_str());
    }

    bool answered = false;
    if (curl_multi_add_handle(transfer->multi, easy) == CURLM_OK) {
        const auto silence = std::chrono::milliseconds(request.timeouts.send_ms + request.timeouts.receive_ms);
        CURLcode result = CURLE_OK;
        bool finished = false;
        while (!finished) {
            if (transfer->aborted.load())
                break;
            int running = 0;
            if (curl_multi_perform(transfer->multi, &running) != CURLM_OK)
                break;
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(transfer->multi, &left))
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                    result = msg->data.result;
                    finished = true;
                }
            if (finished || running == 0)
                break;
            const auto now = std::chrono::steady_clock::now();
            if (now - progress.last_activity > silence || now - started > total)
                break;
            curl_multi_poll(transfer->multi, nullptr, 0, 5, nullptr);
        }
        if (finished && (result == CURLE_OK || (result == CURLE_WRITE_ERROR && response.over_limit))) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            response.status = static_cast<int32_t>(status);
            answered = status != 0;
            const bool bodiless = status < 200 || status == 204 || status == 304;
            if (!response.over_limit && !bodiless &&
                (progress.excess || !http_length_agrees(progress.headers, response.body.size())))
                answered = false;
        }
        curl_multi_remove_handle(transfer->multi, easy);
    }
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    if (transfer->aborted.load())
        answered = false;
    return answered;
}

} // namespace platform
