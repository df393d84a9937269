// The live view texts of every view the writer builds, for four sessions (a small running fight, a
// 50-player raid, two hours of 50 players, short trash fights merged around boss fights), held
// against recorded texts: a change of how the engine stores its data must not change one byte.
// Each line of the golden file covers one session, view and scope over every fight selector, both
// damage sets, both duration bases and both metrics: its byte count and a 64-bit FNV-1a hash.
// A second file keeps the texts themselves, each distinct record once: a line that differs is
// explained by the request, the record and the field that differ and what they held.
// KESTRIX_WRITE_GOLDEN=1 writes both files anew instead of comparing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "liveview/live_view_writer.h"
#include "tests/support/squad_session.h"

namespace {

using squad_session::Session;

std::string golden_path(const char* file = "writer_views.txt")
{
    return std::string(KESTRIX_SOURCE_DIR) + "/tests/liveview/golden/" + file;
}

struct Digest {
    uint64_t hash = 14695981039346656037ull;
    uint64_t bytes = 0;
    void add(const std::string& s)
    {
        for (unsigned char c : s) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        hash ^= 0xFF;
        hash *= 1099511628211ull;
        bytes += s.size();
    }
};

// One text the writer built: its view line ("session/tab/scope"), its request and the text.
struct Built {
    std::string view;
    std::string request; // the fight selector and the variant, as a message names them
    std::string text;
};

const char* const k_variants[4] = {"dps", "nb=1", "ce=1", "total"};

// One line per view and scope of the session.
void digest_session(const char* name, Session s, std::vector<std::string>& lines, std::vector<Built>& built)
{
    g_live_engine = s.engine;
    const char* tabs[] = {"dmg", "raid", "cc", "taken", "def", "deaths", "tskill"};
    const char* scopes[] = {"boss", "all", "phase"};
    const char* fights[] = {"", "g", "1", "3", "99"};
    for (const char* tab : tabs) {
        for (const char* scope : scopes) {
            Digest d;
            const std::string view = std::string(name) + '/' + tab + '/' + scope;
            for (const char* fight : fights) {
                for (int variant = 0; variant < 4; ++variant) {
                    ViewRequest r;
                    r.tab = tab;
                    r.scope = scope;
                    r.fight = fight;
                    r.player = s.player;
                    r.pwin = 1;
                    r.nb = variant == 1 ? 1 : 0;
                    r.ce = variant == 2 ? 1 : 0;
                    r.metric = variant == 3 ? "total" : "dps";
                    if (std::string(scope) == "phase" && variant == 3)
                        r.phase = "0";
                    built.push_back(Built{view, std::string("fight=\"") + fight + "\" " + k_variants[variant],
                                          build_live_view_text(r, s.now)});
                    d.add(built.back().text);
                }
            }
            std::ostringstream line;
            line << view << ' ' << d.bytes << ' ' << std::hex << d.hash;
            lines.push_back(line.str());
        }
    }
    destroy_live_engine();
}

// [SECTION] The recorded texts
//
// "records N", then N distinct records (a text's lines, without their line feed); "texts N", then
// N distinct texts as the numbers of their records ("a-b" for a run); "requests N", then per built
// text its view line, its text's number and its request.

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t nl = text.find('\n', at);
        out.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos)
            return out;
        at = nl + 1;
    }
}

std::string join_lines(const std::vector<std::string>& records, const std::vector<size_t>& ids)
{
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            out += '\n';
        out += records.at(ids[i]);
    }
    return out;
}

void write_texts(const std::vector<Built>& built, const std::string& path)
{
    std::map<std::string, size_t> record_ids, text_ids;
    std::vector<const std::string*> records;
    std::vector<std::vector<size_t>> texts;
    std::vector<size_t> text_of;
    for (const Built& b : built) {
        auto [t, new_text] = text_ids.try_emplace(b.text, texts.size());
        if (new_text) {
            std::vector<size_t> ids;
            for (const std::string& line : split_lines(b.text)) {
                auto [r, new_record] = record_ids.try_emplace(line, records.size());
                if (new_record)
                    records.push_back(&r->first);
                ids.push_back(r->second);
            }
            texts.push_back(std::move(ids));
        }
        text_of.push_back(t->second);
    }
    std::ofstream out(path);
    out << "records " << records.size() << '\n';
    for (const std::string* r : records)
        out << *r << '\n';
    out << "texts " << texts.size() << '\n';
    for (const std::vector<size_t>& ids : texts) {
        // Runs of consecutive numbers as "first-last": a new text brings its new records in order.
        for (size_t i = 0; i < ids.size();) {
            size_t j = i;
            while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1)
                ++j;
            out << (i ? " " : "") << ids[i];
            if (j > i)
                out << '-' << ids[j];
            i = j + 1;
        }
        out << '\n';
    }
    out << "requests " << built.size() << '\n';
    for (size_t i = 0; i < built.size(); ++i)
        out << built[i].view << ' ' << text_of[i] << ' ' << built[i].request << '\n';
}

struct Recorded {
    std::string view, request, text;
};

// The recorded texts in build order; empty when the file is missing or cut short.
std::vector<Recorded> read_texts(const std::string& path)
{
    std::ifstream in(path);
    std::vector<Recorded> out;
    std::string line, word;
    size_t n = 0;
    auto header = [&](const char* name) {
        if (!std::getline(in, line))
            return false;
        std::istringstream h(line);
        return h >> word >> n && word == name;
    };
    if (!header("records"))
        return out;
    std::vector<std::string> records(n);
    for (std::string& r : records)
        if (!std::getline(in, r))
            return out;
    if (!header("texts"))
        return out;
    std::vector<std::string> texts;
    for (size_t i = 0; i < n && std::getline(in, line); ++i) {
        std::istringstream ids(line);
        std::vector<size_t> v;
        for (std::string run; ids >> run;) {
            const size_t dash = run.find('-');
            const size_t first = std::stoul(run.substr(0, dash));
            const size_t last = dash == std::string::npos ? first : std::stoul(run.substr(dash + 1));
            for (size_t id = first; id <= last && id < records.size(); ++id)
                v.push_back(id);
        }
        texts.push_back(join_lines(records, v));
    }
    if (texts.size() != n || !header("requests"))
        return out;
    for (size_t i = 0; i < n && std::getline(in, line); ++i) {
        std::istringstream r(line);
        size_t text = 0;
        Recorded rec;
        r >> rec.view >> text;
        std::getline(r >> std::ws, rec.request);
        rec.text = text < texts.size() ? texts[text] : std::string();
        out.push_back(std::move(rec));
    }
    return out;
}

std::string shown(const std::string& s)
{
    return "\"" + (s.size() > 60 ? s.substr(0, 60) + "..." : s) + "\"";
}

// Where a text differs from its recorded form: the first record and field that differ, with both
// values ("" when the text is the same).
std::string first_difference(const std::string& now, const std::string& recorded)
{
    if (now == recorded)
        return "";
    const std::vector<std::string> a = split_lines(now), b = split_lines(recorded);
    std::ostringstream out;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i >= a.size()) {
            out << "record " << i << " missing, recorded " << shown(b[i]);
            return out.str();
        }
        if (i >= b.size()) {
            out << "record " << i << " " << shown(a[i]) << " was not recorded";
            return out.str();
        }
        if (a[i] == b[i])
            continue;
        std::vector<std::string> fa, fb;
        for (auto [line, fields] : {std::pair{&a[i], &fa}, std::pair{&b[i], &fb}}) {
            std::istringstream f(*line);
            for (std::string field; std::getline(f, field, '\t');)
                fields->push_back(field);
        }
        out << "record " << i << " (" << (fa.empty() ? std::string("?") : fa[0]) << ")";
        for (size_t k = 0; k < std::max(fa.size(), fb.size()); ++k)
            if (k >= fa.size() || k >= fb.size() || fa[k] != fb[k]) {
                out << " field " << k << ": " << (k < fa.size() ? shown(fa[k]) : "none") << ", recorded "
                    << (k < fb.size() ? shown(fb[k]) : "none");
                return out.str();
            }
        return out.str();
    }
    return "the same records";
}

// Every request of the view line whose text differs, each with its first difference.
std::string explain(const std::string& view, const std::vector<Built>& built, const std::vector<Recorded>& recorded)
{
    if (recorded.size() != built.size())
        return "(no recorded texts in " + golden_path("writer_texts.txt") + " to compare with)";
    std::string out;
    int differing = 0;
    for (size_t i = 0; i < built.size(); ++i) {
        if (built[i].view != view)
            continue;
        if (recorded[i].view != view || recorded[i].request != built[i].request)
            return "(the recorded texts were built for other requests)";
        const std::string d = first_difference(built[i].text, recorded[i].text);
        if (!d.empty() && ++differing <= 4)
            out += "\n  " + view + " " + built[i].request + ": " + d;
    }
    if (differing > 4)
        out += "\n  ... and " + std::to_string(differing - 4) + " more requests of this view";
    return out.empty() ? "(its texts match the recorded texts; only the digest differs)" : out;
}

} // namespace

TEST(WriterGoldens, EveryViewKeepsItsRecordedText)
{
    std::vector<std::string> lines;
    std::vector<Built> built;
    digest_session("5p_1min", squad_session::make_small_fight(), lines, built);
    digest_session("50p_10min_boss", squad_session::make_raid_fight(), lines, built);
    digest_session("50p_2h_session", squad_session::make_two_hour_session(), lines, built);
    digest_session("10p_trash", squad_session::make_trash_session(), lines, built);

    if (const char* w = std::getenv("KESTRIX_WRITE_GOLDEN"); w && std::string(w) == "1") {
        std::ofstream out(golden_path());
        for (const std::string& l : lines)
            out << l << '\n';
        write_texts(built, golden_path("writer_texts.txt"));
        GTEST_SKIP() << "wrote " << golden_path() << " and " << golden_path("writer_texts.txt");
    }
    std::ifstream in(golden_path());
    ASSERT_TRUE(in) << golden_path();
    std::vector<std::string> want;
    for (std::string l; std::getline(in, l);)
        want.push_back(l);
    ASSERT_EQ(lines.size(), want.size());
    std::vector<Recorded> recorded;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == want[i])
            continue;
        if (recorded.empty())
            recorded = read_texts(golden_path("writer_texts.txt"));
        const std::string view = lines[i].substr(0, lines[i].find(' '));
        ADD_FAILURE() << "view " << view << " differs from its recorded text:" << explain(view, built, recorded)
                      << "\n  digest " << lines[i] << ", recorded " << want[i];
    }
}
