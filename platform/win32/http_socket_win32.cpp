#include "platform/win32/http_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace platform::socket_http {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto k_slice = std::chrono::milliseconds(5);
// A size line of a chunk, with any extensions, and each trailer line.
constexpr size_t k_line_limit = 4096;

enum class Got : uint8_t { bytes, closed, failed };

struct Socket {
    SOCKET s = INVALID_SOCKET;
    bool (*aborted)(void*) = nullptr;
    void* context = nullptr;
    std::string in; // received, not yet taken
    size_t at = 0;  // first byte of `in` not yet taken

    ~Socket()
    {
        if (s != INVALID_SOCKET)
            closesocket(s);
    }

    // Waits until the socket can be read (or written), in slices, asking for an abort between them.
    // False on an abort, an error or when `until` passes.
    bool wait(bool write, Clock::time_point until) const
    {
        for (;;) {
            if (aborted(context))
                return false;
            const auto now = Clock::now();
            if (now >= until)
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - now);
            const auto slice = std::min<std::chrono::microseconds>(left, k_slice);
            timeval tv{0, static_cast<long>(std::max<int64_t>(slice.count(), 1))};
            fd_set ready;
            fd_set failed;
            FD_ZERO(&ready);
            FD_ZERO(&failed);
            FD_SET(s, &ready);
            FD_SET(s, &failed);
            const int n = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &tv);
            if (n == SOCKET_ERROR || FD_ISSET(s, &failed))
                return false;
            if (n > 0)
                return true;
        }
    }

    // More bytes into `in`: waits at most `silence` for them, never past `deadline`.
    Got receive(std::chrono::milliseconds silence, Clock::time_point deadline)
    {
        if (!wait(false, std::min(Clock::now() + silence, deadline)))
            return Got::failed;
        char buffer[16384];
        for (;;) {
            const int n = recv(s, buffer, sizeof buffer, 0);
            if (n > 0) {
                if (at > 0 && at == in.size()) {
                    in.clear();
                    at = 0;
                }
                in.append(buffer, static_cast<size_t>(n));
                return Got::bytes;
            }
            if (n == 0)
                return Got::closed;
            if (WSAGetLastError() != WSAEWOULDBLOCK)
                return Got::failed;
            if (!wait(false, std::min(Clock::now() + silence, deadline)))
                return Got::failed;
        }
    }

    size_t buffered() const { return in.size() - at; }
};

struct Reading {
    Socket& sock;
    std::chrono::milliseconds silence;
    Clock::time_point deadline;

    // One line up to its LF, without the line end (a CR before the LF is dropped). False when none
    // came, or it would be longer than `limit`.
    bool line(std::string& out, size_t limit)
    {
        for (;;) {
            const size_t lf = sock.in.find('\n', sock.at);
            if (lf != std::string::npos) {
                size_t end = lf;
                if (end > sock.at && sock.in[end - 1] == '\r')
                    --end;
                out.assign(sock.in, sock.at, end - sock.at);
                sock.at = lf + 1;
                return out.size() <= limit;
            }
            if (sock.buffered() > limit + 2 || sock.receive(silence, deadline) != Got::bytes)
                return false;
        }
    }

    // Up to `count` body bytes into `body`; false when the connection ends or fails first. Stops once
    // the body passes `limit` (true, with `over` set).
    bool bytes(uint64_t count, std::string& body, size_t limit, bool& over)
    {
        while (count > 0) {
            if (sock.buffered() == 0 && sock.receive(silence, deadline) != Got::bytes)
                return false;
            const size_t take = static_cast<size_t>(std::min<uint64_t>(count, sock.buffered()));
            body.append(sock.in, sock.at, take);
            sock.at += take;
            count -= take;
            if (body.size() > limit) {
                over = true;
                return true;
            }
        }
        return true;
    }
};

bool digits_only(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_name(std::string_view line, std::string_view name)
{
    if (line.size() <= name.size() || line[name.size()] != ':')
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (lower(line[i]) != name[i])
            return false;
    return true;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The size line of one chunk: 1 to 16 hex digits, then nothing or blanks and extensions after ";".
// Anything else ("0x5", "-5", "zz", a blank line) breaks the framing.
bool chunk_size(std::string_view line, uint64_t& size)
{
    size = 0;
    size_t i = 0;
    for (; i < line.size(); ++i) {
        const char c = lower(line[i]);
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0)
            break;
        if (i == 16)
            return false;
        size = size * 16 + static_cast<uint64_t>(v);
    }
    if (i == 0)
        return false;
    const std::string_view rest = trimmed(line.substr(i));
    return rest.empty() || rest.front() == ';';
}

// A chunked body: every size line as above, every chunk followed by its line end, the final chunk
// and trailer lines of "name: value" up to the empty line. The body's end is the final chunk's, not
// the connection's.
bool read_chunked(Reading& r, const HttpRequest& request, HttpResponse& response)
{
    std::string line;
    for (;;) {
        uint64_t size = 0;
        if (!r.line(line, k_line_limit) || !chunk_size(line, size))
            return false;
        if (size == 0)
            break;
        if (!r.bytes(size, response.body, request.body_limit, response.over_limit))
            return false;
        if (response.over_limit)
            return true;
        if (!r.line(line, 0))
            return false; // the chunk is longer than its size line says
    }
    size_t trailers = 0;
    for (;;) {
        if (!r.line(line, k_line_limit))
            return false;
        if (line.empty())
            return true;
        trailers += line.size() + 2;
        if (line.find(':') == std::string::npos || trailers > k_http_header_limit)
            return false;
    }
}

// The response's header block: the status line and the header lines, CR LF separated, checked against
// the header limit. False when the peer sends none, or no status line.
bool read_head(Reading& r, std::string& head, int32_t& status)
{
    std::string line;
    head.clear();
    size_t size = 0;
    bool first = true;
    for (;;) {
        const size_t room = k_http_header_limit - std::min(size, k_http_header_limit);
        if (!r.line(line, room))
            return false;
        size += line.size() + 2;
        if (size > k_http_header_limit)
            return false;
        if (first) {
            // "HTTP/1.x NNN", then a reason or nothing.
            if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || line[8] != ' ' ||
                !digits_only(std::string_view(line).substr(9, 3)) || (line.size() > 12 && line[12] != ' '))
                return false;
            status = std::stoi(line.substr(9, 3));
            first = false;
        } else if (line.empty()) {
            return true;
        }
        head += line;
        head += "\r\n";
    }
}

// The Content-Length of the header block: -1 without one; false when one is no plain number or two
// differ.
bool content_length(std::string_view head, int64_t& length)
{
    length = -1;
    size_t at = head.find('\n');
    while (at != std::string_view::npos && at + 1 < head.size()) {
        const size_t start = at + 1;
        at = head.find('\n', start);
        std::string_view line = head.substr(start, (at == std::string_view::npos ? head.size() : at) - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!starts_with_name(line, "content-length"))
            continue;
        const std::string_view value = trimmed(line.substr(15));
        if (!digits_only(value) || value.size() > 18)
            return false;
        const int64_t v = std::stoll(std::string(value));
        if (length >= 0 && v != length)
            return false;
        length = v;
    }
    return true;
}

std::string request_bytes(const HttpEndpoint& endpoint, const HttpRequest& request)
{
    std::string out = request.verb ? request.verb : "GET";
    out += ' ';
    out.append(request.path);
    out += " HTTP/1.1\r\nHost: ";
    out += endpoint.host;
    if (endpoint.port != 80) {
        out += ':';
        out += std::to_string(endpoint.port);
    }
    out += "\r\n";
    if (request.user_agent && *request.user_agent) {
        out += "User-Agent: ";
        out += request.user_agent;
        out += "\r\n";
    }
    out += "Accept: */*\r\n";
    out.append(request.headers);
    if (!request.body.empty() || (request.verb && std::string_view(request.verb) == "POST")) {
        out += "Content-Length: ";
        out += std::to_string(request.body.size());
        out += "\r\n";
    }
    out += "\r\n";
    out.append(request.body);
    return out;
}

struct Winsock {
    bool ready = false;
    Winsock()
    {
        WSADATA data{};
        ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Winsock()
    {
        if (ready)
            WSACleanup();
    }
};

} // namespace

bool serves(const HttpEndpoint& endpoint)
{
    in_addr address{};
    return !endpoint.secure && !endpoint.system_proxy && inet_pton(AF_INET, endpoint.host.c_str(), &address) == 1;
}

bool perform(const HttpEndpoint& endpoint, const HttpRequest& request, HttpResponse& response,
             bool (*aborted)(void* context), void* context)
{
    response = HttpResponse{};
    const Winsock winsock;
    if (!winsock.ready || aborted(context))
        return false;
    const HttpTimeouts& t = request.timeouts;
    const auto deadline = Clock::now() + std::chrono::milliseconds(t.total());

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(endpoint.port);
    if (inet_pton(AF_INET, endpoint.host.c_str(), &to.sin_addr) != 1)
        return false;
    Socket sock;
    sock.aborted = aborted;
    sock.context = context;
    sock.s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (sock.s == INVALID_SOCKET)
        return false;
    u_long nonblocking = 1;
    if (ioctlsocket(sock.s, FIONBIO, &nonblocking) != 0)
        return false;
    const BOOL no_delay = TRUE;
    setsockopt(sock.s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay), sizeof no_delay);

    // Connect, then send the request, each within its own time.
    if (connect(sock.s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return false;
        const auto until = std::min(Clock::now() + std::chrono::milliseconds(t.resolve_ms + t.connect_ms), deadline);
        int error = 0;
        int size = sizeof error;
        if (!sock.wait(true, until) ||
            getsockopt(sock.s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 || error != 0)
            return false;
    }
    const std::string out = request_bytes(endpoint, request);
    const auto send_until = std::min(Clock::now() + std::chrono::milliseconds(t.send_ms), deadline);
    for (size_t done = 0; done < out.size();) {
        const int chunk = static_cast<int>(std::min<size_t>(out.size() - done, 1u << 20));
        const int n = send(sock.s, out.data() + done, chunk, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK)
            return false;
        if (!sock.wait(true, send_until))
            return false;
    }

    Reading r{sock, std::chrono::milliseconds(t.receive_ms), deadline};
    std::string head;
    int32_t status = 0;
    // Interim answers (1xx) come before the final one; only so many.
    for (int interim = 0;; ++interim) {
        if (interim > k_http_interim_limit || !read_head(r, head, status))
            return false;
        if (status >= 200 || status == 101)
            break;
    }
    response.status = status;
    const bool bodiless = status < 200 || status == 204 || status == 304 ||
                          (request.verb && std::string_view(request.verb) == "HEAD");
    if (bodiless)
        return !aborted(context);
    bool whole = false;
    int64_t length = -1;
    if (http_chunked(head)) {
        whole = read_chunked(r, request, response);
    } else if (!content_length(head, length)) {
        whole = false;
    } else if (length >= 0) {
        whole = r.bytes(static_cast<uint64_t>(length), response.body, request.body_limit, response.over_limit);
        // Bytes beyond the announced length make the answer as wrong as too few.
        if (whole && !response.over_limit && sock.buffered() > 0)
            whole = false;
    } else {
        // Neither length nor chunks: the body ends with the connection.
        for (;;) {
            const Got got = sock.buffered() > 0 ? Got::bytes : sock.receive(r.silence, deadline);
            if (got == Got::closed) {
                whole = true;
                break;
            }
            if (got == Got::failed)
                break;
            response.body.append(sock.in, sock.at, sock.buffered());
            sock.at = sock.in.size();
            if (response.body.size() > request.body_limit) {
                response.over_limit = true;
                whole = true;
                break;
            }
        }
    }
    if (whole && !response.over_limit && !http_length_agrees(head, response.body.size()))
        whole = false;
    return whole && !aborted(context);
}

} // namespace platform::socket_http
