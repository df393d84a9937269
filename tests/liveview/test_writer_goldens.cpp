// The live view texts of every view the writer builds, for four sessions (a small running fight, a
// 50-player raid, two hours of 50 players, short trash fights merged around boss fights), held
// against recorded texts: a change of how the engine stores its data must not change one byte.
// Each line of the golden file covers one session, view and scope over every fight selector, both
// damage sets, both duration bases and both metrics: its byte count and a 64-bit FNV-1a hash.
// KESTRIX_WRITE_GOLDEN=1 writes the file anew instead of comparing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "liveview/live_view_writer.h"
#include "tests/support/squad_session.h"

namespace {

using squad_session::Session;

std::string golden_path()
{
    return std::string(KESTRIX_SOURCE_DIR) + "/tests/liveview/golden/writer_views.txt";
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

// One line per view and scope of the session.
void digest_session(const char* name, Session s, std::vector<std::string>& lines)
{
    g_live_engine = s.engine;
    const char* tabs[] = {"dmg", "raid", "cc", "taken", "def", "deaths", "tskill"};
    const char* scopes[] = {"boss", "all", "phase"};
    const char* fights[] = {"", "g", "1", "3", "99"};
    for (const char* tab : tabs) {
        for (const char* scope : scopes) {
            Digest d;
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
                    d.add(build_live_view_text(r, s.now));
                }
            }
            std::ostringstream line;
            line << name << '/' << tab << '/' << scope << ' ' << d.bytes << ' ' << std::hex << d.hash;
            lines.push_back(line.str());
        }
    }
    destroy_live_engine();
}

TEST(WriterGoldens, EveryViewKeepsItsRecordedText)
{
    std::vector<std::string> lines;
    digest_session("5p_1min", squad_session::make_small_fight(), lines);
    digest_session("50p_10min_boss", squad_session::make_raid_fight(), lines);
    digest_session("50p_2h_session", squad_session::make_two_hour_session(), lines);
    digest_session("10p_trash", squad_session::make_trash_session(), lines);

    if (const char* w = std::getenv("KESTRIX_WRITE_GOLDEN"); w && std::string(w) == "1") {
        std::ofstream out(golden_path());
        for (const std::string& l : lines)
            out << l << '\n';
        GTEST_SKIP() << "wrote " << golden_path();
    }
    std::ifstream in(golden_path());
    ASSERT_TRUE(in) << golden_path();
    std::vector<std::string> want;
    for (std::string l; std::getline(in, l);)
        want.push_back(l);
    ASSERT_EQ(lines.size(), want.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], want[i]);
}

} // namespace
