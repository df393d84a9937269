/*
 * Keeps a short list of skill entries fed by activation and hit events: a start appends an entry,
 * an end changes the newest open one in place, and a hit appends only if no entry covers it.
 * Writer and reader share the list and the last append time under one mutex; the reader takes a
 * whole copy.
 */
#include "feed/skill_casts.h"

#include "core/cjk_glyphs.h"
#include "core/settings.h"
#include "platform/clock.h"

std::mutex g_skill_casts_lock;
std::atomic<uint8_t> g_skill_casts_lock_ready{0};
std::vector<SkillCastEntry> g_skill_casts;
uint64_t g_last_cast_time = 0;

void push_skill_cast(uint32_t skill_id, const std::string& name, uint64_t now, uint32_t state)
{
    if (g_skill_casts.size() >= k_skill_cast_capacity)
        g_skill_casts.erase(g_skill_casts.begin());
    g_skill_casts.push_back({skill_id, name, now, state});
    g_last_cast_time = now;
}

void track_own_skill_cast(uint32_t skill_id, const char* skill_name, uint8_t activation, bool hit)
{
    // Ahead of the gate, so the name is passed on even while recording is off.
    collect_cjk_glyphs(skill_name);
    if (skill_id == 0 || !g_skill_casts_lock_ready.load() || !g_settings.st_on)
        return;
    const uint64_t now = platform::tick_ms64();
    std::string name = skill_name ? skill_name : "";
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
        name.clear();

    std::lock_guard<std::mutex> lock(g_skill_casts_lock);
    if (activation == 1 || activation == 2) {
        push_skill_cast(skill_id, name, now, k_cast_casting);
    } else if (activation >= 3 && activation <= 5) {
        for (auto it = g_skill_casts.rbegin(); it != g_skill_casts.rend(); ++it)
            if (it->skill_id == skill_id && it->state == k_cast_casting) {
                // Values 3 and 5 both end as finished; without an open entry of the skill the
                // event changes nothing.
                it->state = activation == 4 ? k_cast_cancelled : k_cast_finished;
                break;
            }
    } else if (hit) {
        // Counted from the entry's creation: a cast that started within the window covers its hits.
        for (const SkillCastEntry& e : g_skill_casts)
            if (e.skill_id == skill_id && (e.state == k_cast_casting || now - e.time < k_cast_hit_window_ms))
                return;
        // Hit-only entries cover later hits too: with one made at 10000, a hit at 11199 returns
        // above and one at 11200 lands here.
        push_skill_cast(skill_id, name, now, k_cast_hit_only);
    }
}

void copy_skill_casts(std::vector<SkillCastEntry>& out, uint64_t& last_cast_time)
{
    std::lock_guard<std::mutex> lock(g_skill_casts_lock);
    out = g_skill_casts;
    last_cast_time = g_last_cast_time;
}
