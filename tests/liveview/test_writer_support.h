// Shared by the writer tests: a fresh live engine fed with forward records, builds at the fixture's
// tick, and the records of a text split into fields.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "liveview/live_view_writer.h"
#include "liveview/view_request.h"
#include "tests/feed/record_builder.h"

using Fields = std::vector<std::string>;

// Every record of the text, each split at TAB.
inline std::vector<Fields> records_of(std::string_view text)
{
    std::vector<Fields> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        Fields f;
        std::string_view line = text.substr(pos, end - pos);
        size_t start = 0;
        while (true) {
            const size_t tab = line.find('\t', start);
            f.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
        out.push_back(std::move(f));
        pos = end + 1;
    }
    return out;
}

// The records with the code, in text order.
inline std::vector<Fields> records_with(std::string_view text, std::string_view code)
{
    std::vector<Fields> out;
    for (Fields& f : records_of(text))
        if (!f.empty() && f[0] == code)
            out.push_back(std::move(f));
    return out;
}

// The codes of the text's records, in order.
inline std::vector<std::string> codes_of(std::string_view text)
{
    std::vector<std::string> out;
    for (const Fields& f : records_of(text))
        out.push_back(f.empty() ? std::string() : f[0]);
    return out;
}

inline ViewRequest view(const std::string& tab = "dmg")
{
    ViewRequest r;
    r.tab = tab;
    return r;
}

class WriterTest : public EngineTest {
protected:
    std::string build(const ViewRequest& r) { return build_live_view_text(r, tick); }
    std::string build(const std::string& tab = "dmg") { return build(view(tab)); }

    // A squad member with profession and elite specialisation (Ranger / Soulbeast unless told).
    void member(uint64_t id, const std::string& name, uint16_t subgroup = 1, bool self = false, uint32_t prof = 4,
                uint32_t elite = 55, const std::string& account = ":Acc.1234")
    {
        feed(squad_add(id, name, account, subgroup, self, prof, elite));
    }
    void log_start(uint64_t t, uint32_t species = k_boss_species) { feed(Combat().at(t).from(species).state(9)); }
    void log_end(uint64_t t) { feed(Combat().at(t).state(10)); }
};
