// The lines of a "profile.txt" text that a reader of the list takes: a profile's name, TAB, its
// text. The list's own lines (an empty name: the mark of our file, the records of deletes) are left
// out.
#pragma once
#include <algorithm>
#include <string>
#include <string_view>

inline std::string profile_lines_of(std::string_view all)
{
    std::string out;
    for (size_t at = 0; at < all.size();) {
        const size_t nl = std::min(all.find('\n', at), all.size());
        const std::string_view line = all.substr(at, nl + 1 - at);
        at = nl + 1;
        if (line.find('\t') != std::string_view::npos && line[0] != '\t')
            out += line;
    }
    return out;
}
