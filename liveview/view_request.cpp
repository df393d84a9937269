// [SECTION] Selector texts
// [SECTION] Query form
#include "liveview/view_request.h"

#include <limits>

// [SECTION] Selector texts --------------------------------------------------------------------------

bool parse_whole_unsigned(std::string_view text, uint64_t* value)
{
    // An empty text has to be refused here, because the loop would run zero times and report
    // success with 0.
    if (text.empty())
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const uint64_t digit = uint64_t(c - '0');
        // Tests before multiplying, since unsigned overflow would wrap silently. The largest value
        // is 18446744073709551615: after 1844674407370955161 a last digit 5 still fits, while 6
        // lowers the bound to 1844674407370955160 and is refused.
        if (v > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    *value = v;
    return true;
}

namespace {

// Digits from `pos` on, saturating at the magnitude limit; advances `pos` past them.
int64_t read_digits(std::string_view text, size_t& pos, bool negative, bool* any)
{
    // The negative side reaches one further than the positive one, so its magnitude limit is 2^63
    // instead of 2^63 - 1.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    uint64_t v = 0;
    *any = false;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        *any = true;
        const uint64_t digit = uint64_t(text[pos] - '0');
        // Once v stands at the limit it stays there, but the loop goes on consuming digits. That
        // lets parse_whole_signed accept an overlong number as saturated instead of seeing unread
        // text.
        v = v > (limit - digit) / 10 ? limit : v * 10 + digit;
        ++pos;
    }
    // The magnitude 2^63 has no positive int64 form to negate, so the minimum is returned
    // directly.
    if (negative)
        return v == limit ? std::numeric_limits<int64_t>::min() : -int64_t(v);
    return int64_t(v);
}

} // namespace

bool parse_whole_signed(std::string_view text, int64_t* value)
{
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    bool any = false;
    const int64_t v = read_digits(text, pos, negative, &any);
    // A lone sign fails on `any`, and "12x" fails because one character is left over. On failure
    // `*value` is left untouched.
    if (!any || pos != text.size())
        return false;
    *value = v;
    return true;
}

int64_t parse_leading_integer(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    bool any = false;
    const int64_t v = read_digits(text, pos, negative, &any);
    return any ? v : 0;
}

// [SECTION] Query form ------------------------------------------------------------------------------

namespace {

// Clamps instead of casting: 3000000000 becomes 2147483647, whereas a plain cast could turn it
// negative, which for gap and trash means "leave the engine's setting".
int32_t to_int32(std::string_view text)
{
    const int64_t v = parse_leading_integer(text);
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// Every nonzero number counts as set, so "2" and "-1" give 1, while "true" has no digits and gives
// 0.
uint8_t to_flag(std::string_view text) { return parse_leading_integer(text) != 0 ? 1 : 0; }

// An empty value is still applied: "tab=" replaces the default with an empty text, and "gap="
// stores 0, not the default -1.
void apply_pair(std::string_view key, std::string_view value, ViewRequest& r)
{
    if (key == "tab") r.tab.assign(value);
    else if (key == "metric") r.metric.assign(value);
    else if (key == "scope") r.scope.assign(value);
    else if (key == "bmode") r.bmode.assign(value);
    else if (key == "mode") r.wmode.assign(value);
    else if (key == "fight") r.fight.assign(value);
    else if (key == "player") r.player.assign(value);
    else if (key == "phase") r.phase.assign(value);
    else if (key == "design") r.design.assign(value);
    else if (key == "cmp") r.cmp.assign(value);
    else if (key == "death") r.death.assign(value);
    else if (key == "tsk") r.tsk.assign(value);
    else if (key == "gap") r.seg_gap = to_int32(value);
    else if (key == "trash") r.trash = to_int32(value);
    else if (key == "map") r.map = parse_leading_integer(value);
    else if (key == "pwin") r.pwin = to_flag(value);
    else if (key == "cu") r.cu = to_flag(value);
    else if (key == "su") r.su = to_flag(value);
    else if (key == "mapnew") r.mapnew = to_flag(value);
    else if (key == "ce") r.ce = to_flag(value);
    else if (key == "nb") r.nb = to_flag(value);
}

} // namespace

// Fields whose keys are absent keep what the request already holds, and the last of several equal
// keys wins.
void apply_view_request_query(std::string_view query, ViewRequest& request)
{
    const size_t question = query.find('?');
    if (question != std::string_view::npos)
        query.remove_prefix(question + 1);
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // The npos case needs its own branch: npos + 1 wraps to 0, so substr would return the
        // whole query again and the loop would never end.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // Splits at the first '=', so further ones belong to the value. Pieces without '=', such
        // as the empty one in "a=1&&b=2", are skipped.
        const size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            continue;
        apply_pair(pair.substr(0, eq), pair.substr(eq + 1), request);
    }
}
