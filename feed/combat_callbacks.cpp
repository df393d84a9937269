// [SECTION] State
// [SECTION] Damage test and helpers
// [SECTION] Squad feed
// [SECTION] Local feed
// [SECTION] Join events
#include "feed/combat_callbacks.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "core/addon_state.h"
#include "core/settings.h"
#include "feed/forward_records.h"
#include "feed/forward_stream.h"
#include "feed/skill_casts.h"
#include "platform/clock.h"

// [SECTION] State ---------------------------------------------------------------------------------

std::atomic<uint64_t> g_self_agent_id{0};
std::atomic<uint64_t> g_last_local_hit_ms{0};
std::atomic<uint64_t> g_last_replay_request_ms{0};
std::atomic<int32_t> g_join_callbacks_in_flight{0};
std::atomic<int32_t> g_combat_callbacks_in_flight{0};
std::atomic<uint8_t> g_arcdps_seen{0};
std::atomic<int32_t> g_arcdps_present{-1};
std::atomic<uint8_t> g_local_feed_casts{0};
std::atomic<uint8_t> g_squad_feed_casts{0};

CombatSink default_combat_sink() { return CombatSink{encode_agent_record, encode_combat_event, track_own_skill_cast}; }
CombatSink g_combat_sink = default_combat_sink();

// NPC agent id -> (species << 32) | elite. Lives for the process; guarded by g_stream_lock.
static std::unordered_map<uint64_t, uint64_t>& npc_species()
{
    static auto* map = [] {
        auto* m = new std::unordered_map<uint64_t, uint64_t>;
        m->reserve(k_npc_species_cap);
        return m;
    }();
    return *map;
}

namespace {

enum class Feed : uint8_t { squad, local };

// One own hit taken from one feed, waiting for the other feed's copy.
struct OwnHit {
    uint64_t event_time;
    uint64_t target;
    uint64_t arrived_ms; // 64-bit tick
    uint32_t skill;
    Feed feed;
    bool tick;    // a condition tick, not a strike
    bool waiting; // false: paired, expired slot or never used
};

// The most recent own hits of both feeds. Fixed size and its own lock: the event path never
// allocates here and never waits on the stream lock for it. When more than the ring holds arrive
// within the wait, the oldest copies lose their chance to pair (their twins then count twice).
struct OwnHitRing {
    std::mutex lock;
    OwnHit slots[k_own_hit_ring_size]{};
    size_t next = 0;
};

OwnHitRing& own_hit_ring()
{
    static OwnHitRing ring;
    return ring;
}

// Whether this copy of an own hit is the second one. The first copy is kept in the ring and passes;
// the second is paired with the nearest waiting copy of the other feed and is dropped.
bool own_hit_is_second_copy(Feed feed, const ArcCombatEvent& ev, uint64_t now)
{
    OwnHitRing& ring = own_hit_ring();
    std::lock_guard<std::mutex> lock(ring.lock);
    const uint64_t time = ev.time;
    const uint64_t target = ev.dst_agent;
    const uint32_t skill = ev.skillid;
    const bool tick = ev.buff != 0;
    OwnHit* best = nullptr;
    uint64_t best_gap = tick ? k_own_tick_pair_ms : k_own_hit_pair_ms;
    for (OwnHit& h : ring.slots) {
        if (!h.waiting || h.feed == feed || h.skill != skill || h.target != target || h.tick != tick)
            continue;
        if (now - h.arrived_ms >= k_own_hit_wait_ms) {
            h.waiting = false;
            continue;
        }
        const uint64_t gap = h.event_time > time ? h.event_time - time : time - h.event_time;
        if (gap < best_gap) {
            best_gap = gap;
            best = &h;
        }
    }
    if (best) {
        best->waiting = false;
        return true;
    }
    ring.slots[ring.next] = OwnHit{time, target, now, skill, feed, tick, true};
    ring.next = (ring.next + 1) % k_own_hit_ring_size;
    return false;
}

void clear_own_hit_ring()
{
    OwnHitRing& ring = own_hit_ring();
    std::lock_guard<std::mutex> lock(ring.lock);
    for (OwnHit& h : ring.slots)
        h.waiting = false;
    ring.next = 0;
}

// Counts a callback in flight for its whole run; unload waits for the count to reach zero.
struct InFlight {
    std::atomic<int32_t>& counter;
    explicit InFlight(std::atomic<int32_t>& c) : counter(c) { counter.fetch_add(1); }
    ~InFlight() { counter.fetch_sub(1); }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

// The payload with every name cut to what a forward record carries. Names come from outside without
// a bound, and everything after the callbacks (the glyph scan, the cast history, the streamer bar)
// would scan or copy them whole; a name that fits is passed on as it is, without a copy.
struct BoundedPayload {
    ArcCombatPayload payload{};
    ArcAgent src{};
    ArcAgent dst{};
    char skill_name[k_record_name_max + 1];
    char src_name[k_record_name_max + 1];
    char dst_name[k_record_name_max + 1];

    explicit BoundedPayload(const ArcCombatPayload& p) : payload(p)
    {
        payload.skill_name = bounded(p.skill_name, skill_name);
        if (p.src && p.src->name && bounded(p.src->name, src_name) != p.src->name) {
            src = *p.src;
            src.name = src_name;
            payload.src = &src;
        }
        if (p.dst && p.dst->name && bounded(p.dst->name, dst_name) != p.dst->name) {
            dst = *p.dst;
            dst.name = dst_name;
            payload.dst = &dst;
        }
    }
    BoundedPayload(const BoundedPayload&) = delete;
    BoundedPayload& operator=(const BoundedPayload&) = delete;

    static const char* bounded(const char* name, char (&buffer)[k_record_name_max + 1])
    {
        if (!name)
            return nullptr;
        const size_t n = record_name_length(name);
        if (name[n] == 0)
            return name;
        std::memcpy(buffer, name, n);
        buffer[n] = 0;
        return buffer;
    }
};

// Own cast starts, finishes and cancels of the squad feed (on real streams the only feed that carries
// them), unless the local feed carries casts too. While the squad feed's casts are followed, its own
// hits stand for the local feed's in the history: the squad feed comes seconds late, and a hit must
// not be seen before the start of its cast.
void hand_over_squad_feed_cast(const ArcCombatEvent& ev, const char* skill_name)
{
    if (ev.is_statechange || ev.is_buffremove || g_local_feed_casts.load(std::memory_order_relaxed))
        return;
    if (ev.is_activation != 0) {
        g_squad_feed_casts.store(1, std::memory_order_relaxed);
        g_combat_sink.cast(ev.skillid, skill_name, ev.is_activation, false);
    } else if (g_squad_feed_casts.load(std::memory_order_relaxed) && ev.buff == 0 && ev.value > 0 &&
               ev.dst_agent != ev.src_agent) {
        g_combat_sink.cast(ev.skillid, skill_name, 0, true);
    }
}
} // namespace

// [SECTION] Damage test and helpers ----------------------------------------------------------------

bool is_damage_hit(const ArcCombatEvent& ev)
{
    if (ev.is_statechange || ev.is_activation || ev.is_buffremove)
        return false;
    if (ev.buff)
        return ev.buff_dmg > 0 && ev.value == 0;
    constexpr uint32_t k_damaging_results = 0x327; // normal, crit, glance, interrupt, killing blow, downed
    return ev.value > 0 && ev.result <= 9 && ((k_damaging_results >> ev.result) & 1u);
}

bool own_values_instant() { return g_settings.inst.load(std::memory_order_relaxed) != 0; }

void mark_arcdps_seen()
{
    if (g_arcdps_seen.load(std::memory_order_relaxed) == 0) {
        g_arcdps_seen.store(1, std::memory_order_relaxed);
        g_arcdps_present.store(1, std::memory_order_relaxed);
    }
}

void request_join_replay(uint64_t now_ms)
{
    LoaderApi* api = g_stream_loader_api.load();
    if (!api)
        return;
    g_last_replay_request_ms.store(now_ms, std::memory_order_relaxed);
    api->event_raise("EV_REPLAY_ARCDPS_SELF_JOIN", nullptr);
    api->event_raise("EV_REPLAY_ARCDPS_SQUAD_JOIN", nullptr);
}

void reset_combat_callback_state()
{
    g_last_replay_request_ms.store(0);
    g_local_feed_casts.store(0);
    g_squad_feed_casts.store(0);
    clear_own_hit_ring();
}

int32_t wait_for_combat_callbacks(uint32_t timeout_ms)
{
    // Real time: under the tests' manual clock a sleep is shorter than it says, and counting sleeps
    // would cut the wait short on a busy machine.
    const uint64_t start = platform::elapsed_ms64();
    for (;;) {
        const int32_t running = g_combat_callbacks_in_flight.load();
        if (running == 0)
            return 0;
        if (platform::elapsed_ms64() - start >= timeout_ms)
            return running;
        platform::sleep_ms(1); // a callback takes microseconds: a longer slice would only hold unload
    }
}

bool find_npc_species(uint64_t agent_id, uint64_t& packed)
{
    std::lock_guard<std::mutex> lock(g_stream_lock);
    auto it = npc_species().find(agent_id);
    if (it == npc_species().end())
        return false;
    packed = it->second;
    return true;
}

size_t npc_species_count()
{
    std::lock_guard<std::mutex> lock(g_stream_lock);
    return npc_species().size();
}

static bool stream_running() { return g_stream_running.load() != 0; }

// [SECTION] Squad feed -----------------------------------------------------------------------------

void on_squad_combat_event(void* payload)
{
    InFlight in_flight(g_combat_callbacks_in_flight);
    if (!payload || !stream_running())
        return;
    const BoundedPayload bounded(*static_cast<const ArcCombatPayload*>(payload));
    const ArcCombatPayload* p = &bounded.payload;
    mark_arcdps_seen();
    if (!p->ev) {
        g_combat_sink.agent(p->src, p->dst);
        return;
    }
    const ArcCombatEvent& ev = *p->ev;
    const uint64_t now = platform::tick_ms64();

    if (g_tracked_agent_count.load(std::memory_order_relaxed) == 0 &&
        now - g_last_replay_request_ms.load(std::memory_order_relaxed) >= k_join_replay_interval_ms &&
        g_stream_loader_api.load() && stream_running())
        request_join_replay(now);

    if (p->src && p->src->self) {
        g_self_agent_id.store(ev.src_agent, std::memory_order_relaxed);
        hand_over_squad_feed_cast(ev, p->skill_name);
    }

    if (p->dst && p->dst->elite == k_arc_non_player) {
        std::lock_guard<std::mutex> lock(g_stream_lock);
        auto& map = npc_species();
        if (map.size() < k_npc_species_cap) // full at 4096: neither added nor updated any more
            map[uint64_t{ev.dst_agent}] = (static_cast<uint64_t>(p->dst->prof) << 32) | p->dst->elite; // packed field: copy
    }

    // With own values shown instantly the local feed forwards own hits too; of the two copies of one
    // hit only the first to arrive goes on.
    const uint64_t self = g_self_agent_id.load(std::memory_order_relaxed);
    if (own_values_instant() && self != 0 && self == ev.src_agent && is_damage_hit(ev) &&
        own_hit_is_second_copy(Feed::squad, ev, now))
        return;

    g_combat_sink.combat(p->ev, p->src, p->dst, p->skill_name);
}

// [SECTION] Local feed -----------------------------------------------------------------------------

void on_local_combat_event(void* payload)
{
    InFlight in_flight(g_combat_callbacks_in_flight);
    if (!payload || !stream_running())
        return;
    mark_arcdps_seen();
    if (!static_cast<const ArcCombatPayload*>(payload)->ev)
        return;
    const BoundedPayload bounded(*static_cast<const ArcCombatPayload*>(payload));
    const ArcCombatPayload* p = &bounded.payload;
    const ArcCombatEvent& ev = *p->ev;
    const bool own = p->src && p->src->self;

    if (own && !ev.is_statechange && !ev.is_buffremove) {
        if (ev.is_activation != 0)
            g_local_feed_casts.store(1, std::memory_order_relaxed);
        // While the squad feed's casts are followed, its hits are the ones the history takes.
        const bool hits_here = g_local_feed_casts.load(std::memory_order_relaxed) ||
                               !g_squad_feed_casts.load(std::memory_order_relaxed);
        const bool hit = hits_here && ev.is_activation == 0 && ev.buff == 0 && ev.value < 0 &&
                         ev.dst_agent != ev.src_agent;
        g_combat_sink.cast(ev.skillid, p->skill_name, ev.is_activation, hit);
    }
    if (!own_values_instant())
        return;
    if (!own || ev.is_statechange || ev.is_activation || ev.is_buffremove || ev.src_agent == ev.dst_agent)
        return;
    const bool strike = ev.buff == 0;
    if (strike ? !(ev.value < 0) : !(ev.buff_dmg < 0 && ev.value == 0))
        return;

    g_self_agent_id.store(ev.src_agent, std::memory_order_relaxed);

    // The local feed reports own damage negative; the stream carries it positive like the squad feed.
    ArcCombatEvent copy = ev;
    if (strike)
        copy.value = -copy.value;
    else
        copy.buff_dmg = -copy.buff_dmg;

    ArcAgent dst{};
    const ArcAgent* chosen = nullptr;
    if (p->dst && p->dst->elite == k_arc_non_player) {
        chosen = p->dst;
    } else {
        uint64_t packed = 0;
        if (find_npc_species(ev.dst_agent, packed)) {
            dst = {p->dst ? p->dst->name : nullptr, ev.dst_agent, static_cast<uint32_t>(packed >> 32),
                   k_arc_non_player, 0, 0};
        } else if (!p->dst && ev.iff == 1) {
            dst = {nullptr, ev.dst_agent, 0, k_arc_non_player, 0, 0};
        } else {
            return; // an own hit on a player, or on an agent not known as an NPC
        }
        chosen = &dst;
    }
    // Only a hit this feed forwards may stand in for the squad feed's copy.
    const uint64_t now = platform::tick_ms64();
    if (own_hit_is_second_copy(Feed::local, copy, now))
        return;
    g_last_local_hit_ms.store(now, std::memory_order_relaxed);
    g_combat_sink.combat(&copy, p->src, chosen, p->skill_name);
}

// [SECTION] Join events ----------------------------------------------------------------------------

void on_agent_join_event(void* payload)
{
    InFlight all(g_combat_callbacks_in_flight);
    InFlight joins(g_join_callbacks_in_flight);
    if (!payload || !stream_running())
        return;
    const auto* u = static_cast<const ArcAgentUpdate*>(payload);
    if (!u->added || u->target || u->id == 0)
        return;
    char account[65];
    char character[65];
    std::memcpy(account, u->account, 64);
    std::memcpy(character, u->character, 64);
    account[64] = '\0';
    character[64] = '\0';
    if (!account[0] || !character[0])
        return;
    const ArcAgent src{character, u->id, u->added, 0, 0, u->team};
    const ArcAgent dst{account, u->instance_id, u->prof, u->elite, u->self, u->subgroup};
    g_combat_sink.agent(&src, &dst);
}
