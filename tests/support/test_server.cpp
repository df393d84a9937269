/*
 * Steers test HTTP servers through control requests. The controller's port comes from a file named
 * in the environment; start() asks the controller for a new server and certificate_path() for its
 * certificate. The remaining controls go to the server's own endpoint, and all of them pass
 * through control(), which handles retries and the status check.
 */
#include "tests/support/test_server.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string host_path(std::string path)
{
#ifdef _WIN32
    // Under Wine the Unix root is drive Z:.
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
#endif
    return path;
}

// Gives 0 when the variable is unset or empty, or the file is missing or holds no number. A number
// too large for a port also gives 0: 70000 would otherwise be cut to 4464.
uint16_t controller_port()
{
    const char* file = std::getenv("QEL_TEST_SERVER_PORT_FILE");
    if (!file || !*file)
        return 0;
    FILE* f = std::fopen(host_path(file).c_str(), "rb");
    if (!f)
        return 0;
    unsigned port = 0;
    const int n = std::fscanf(f, "%u", &port);
    std::fclose(f);
    return n == 1 && port < 65536 ? static_cast<uint16_t>(port) : 0;
}

// One control request; the answer body, or false. Tries three times: a control must not fail a test
// for a passing hiccup of the peer.
bool control(const platform::HttpEndpoint& endpoint, const char* verb, const std::string& path,
             const std::string& body, std::string* out)
{
    // An answer other than 200 is retried like a failed transfer, so the peer may see one control
    // up to three times. Each attempt opens and closes its own transfer; `out` is written only on
    // success.
    for (int attempt = 0; attempt < 3; ++attempt) {
        platform::HttpTransfer* t = platform::http_open();
        if (!t)
            return false;
        platform::HttpRequest request;
        request.verb = verb;
        request.path = path;
        request.body = body;
        request.user_agent = "test";
        request.timeouts.receive_ms = 5000;
        platform::HttpResponse response;
        const bool ok = platform::http_perform(t, endpoint, request, response) && response.status == 200;
        platform::http_close(t);
        if (ok) {
            if (out)
                *out = response.body;
            return true;
        }
    }
    return false;
}

platform::HttpEndpoint controller_endpoint()
{
    platform::HttpEndpoint e;
    e.port = controller_port();
    return e;
}

} // namespace

TestServer TestServer::start(bool tls)
{
    TestServer s;
    s.tls = tls;
    const platform::HttpEndpoint c = controller_endpoint();
    std::string answer;
    // The answer is the new port as decimal text; without leading digits atoi gives 0, the same as
    // no server.
    if (c.port != 0 && control(c, "POST", tls ? "/__control/new?tls=1" : "/__control/new", "", &answer))
        s.port = static_cast<uint16_t>(std::atoi(answer.c_str()));
    return s;
}

std::string TestServer::certificate_path()
{
    std::string path;
    if (!control(controller_endpoint(), "GET", "/__control/cert", "", &path))
        return {};
    return host_path(path);
}

platform::HttpEndpoint TestServer::endpoint() const
{
    platform::HttpEndpoint e;
    e.port = port;
    e.secure = tls;
    // Every endpoint() call on a TLS server, including those made by the controls below, asks the
    // controller for the path again. That request uses the controller's endpoint, so it does not
    // come back here.
    if (tls)
        e.trust_file = certificate_path();
    return e;
}

bool TestServer::set_mode(const char* mode)
{
    return control(endpoint(), "POST", std::string("/__control/mode?m=") + mode, "", nullptr);
}

bool TestServer::set_body(const std::string& body, const std::string& path_prefix)
{
    // The prefix goes into the query unescaped, so the caller must encode characters such as &
    // itself.
    return control(endpoint(), "POST", "/__control/body?prefix=" + path_prefix, body, nullptr);
}

bool TestServer::set_status(int32_t status, const std::string& path_prefix)
{
    return control(endpoint(), "POST", "/__control/status?code=" + std::to_string(status) + "&prefix=" + path_prefix,
                   "", nullptr);
}

std::vector<std::string> TestServer::requests() const
{
    std::string text;
    std::vector<std::string> out;
    if (!control(endpoint(), "GET", "/__control/requests", "", &text))
        return out;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        std::string raw;
        // Each line is one request as hex pairs, so line breaks inside a request cannot split it:
        // "474554" becomes "GET". An odd last digit is dropped.
        for (size_t i = at; i + 1 < nl; i += 2)
            raw.push_back(static_cast<char>(std::strtol(text.substr(i, 2).c_str(), nullptr, 16)));
        out.push_back(raw);
        at = nl + 1;
    }
    return out;
}

void TestServer::stop()
{
    if (port != 0)
        control(endpoint(), "POST", "/__control/quit", "", nullptr);
    // Makes a second stop() send nothing.
    port = 0;
}
