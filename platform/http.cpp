/*
 * Judges a response's framing from its raw header text: whether the body was chunked, and whether
 * its size fits the announced length. Both public functions walk the lines through for_each_header
 * and gather their result in captured locals. Names and values are views into the caller's text.
 */
#include "platform/http.h"

namespace platform {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `name` is folded to lower case, so `want` must already be lower case.
bool name_is(std::string_view name, std::string_view want)
{
    if (name.size() != want.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (lower(name[i]) != want[i])
            return false;
    return true;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Calls `each(name, value)` for every header line after the status line.
template <typename Each>
void for_each_header(std::string_view raw_headers, Each each)
{
    size_t at = raw_headers.find('\n'); // the status line carries no header
    while (at != std::string_view::npos && at < raw_headers.size()) {
        const size_t start = at + 1;
        const size_t end = raw_headers.find('\n', start);
        const std::string_view line =
            raw_headers.substr(start, (end == std::string_view::npos ? raw_headers.size() : end) - start);
        // npos after the last line ends the loop; a closing newline yields one empty line, skipped
        // for lack of a colon.
        at = end;
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos)
            each(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
}

} // namespace

bool http_chunked(std::string_view raw_headers)
{
    bool chunked = false;
    for_each_header(raw_headers, [&](std::string_view name, std::string_view value) {
        if (!name_is(name, "transfer-encoding"))
            return;
        // The last coding decides: "gzip, chunked" gives true, "chunked, gzip" false. A later
        // header line overrides an earlier one.
        const size_t comma = value.rfind(',');
        chunked = name_is(trim(comma == std::string_view::npos ? value : value.substr(comma + 1)), "chunked");
    });
    return chunked;
}

bool http_length_agrees(std::string_view raw_headers, size_t body_size)
{
    bool have_length = false;
    bool coded = false;
    bool bad = false;
    uint64_t length = 0;
    for_each_header(raw_headers, [&](std::string_view name, std::string_view value) {
        if (name_is(name, "transfer-encoding")) {
            coded = true;
            return;
        }
        if (bad || !name_is(name, "content-length"))
            return;
        uint64_t v = 0;
        // At most 18 digits keep `v` below 10^18, well inside 64 bits; a longer value is already
        // bad, so a wrapped `v` does not matter.
        bad = value.empty() || value.size() > 18;
        for (char c : value) {
            if (c < '0' || c > '9') {
                bad = true;
                break;
            }
            v = v * 10 + static_cast<uint64_t>(c - '0');
        }
        // A repeated equal length passes.
        bad = bad || (have_length && v != length);
        have_length = true;
        length = v;
    });
    if (bad)
        return false;
    if (!have_length)
        return true;
    // Decided after the walk, since the transfer coding may follow the length.
    return !coded && length == body_size;
}

} // namespace platform
