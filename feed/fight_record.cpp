// [SECTION] Indexed sums
// [SECTION] Fight records
#include "feed/fight_record.h"

// [SECTION] Indexed sums ----------------------------------------------------------------------------

namespace {

// Past this many keys a scan costs more than a hash lookup.
constexpr size_t k_scan_limit = 8;

// The returned pointer leads into the entries vector and is good only until the next key is
// appended.
template <class Key>
int64_t* find_sum(IndexedSum<Key>& sums, Key key)
{
    if (sums.index) {
        auto it = sums.index->find(key);
        return it == sums.index->end() ? nullptr : &sums.entries[it->second].sum;
    }
    for (auto& e : sums.entries)
        if (e.key == key)
            return &e.sum;
    return nullptr;
}

template <class Key>
const int64_t* find_sum(const IndexedSum<Key>& sums, Key key)
{
    // Casting const away is sound because the search changes nothing, and the result is const
    // again.
    return find_sum(const_cast<IndexedSum<Key>&>(sums), key);
}

template <class Key>
void add_sum(IndexedSum<Key>& sums, Key key, int64_t value)
{
    if (int64_t* s = find_sum(sums, key)) {
        *s += value;
        return;
    }
    sums.entries.push_back({key, value});
    if (sums.index) {
        // Once the index exists, lookups rely on it alone, so each new entry must be added to it
        // too.
        sums.index->emplace(key, static_cast<uint32_t>(sums.entries.size() - 1));
    } else if (sums.entries.size() > k_scan_limit) {
        // Built when the ninth key arrives: nine entries exceed the limit of 8, and positions 0 to
        // 8 are entered at once.
        sums.index = std::make_unique<std::unordered_map<Key, uint32_t>>();
        sums.index->reserve(sums.entries.size() * 2);
        for (size_t i = 0; i < sums.entries.size(); ++i)
            sums.index->emplace(sums.entries[i].key, static_cast<uint32_t>(i));
    }
}

} // namespace

void add_to_indexed_sum(IndexedSum32& sums, uint32_t key, int64_t value) { add_sum(sums, key, value); }
void add_to_indexed_sum64(IndexedSum64& sums, uint64_t key, int64_t value) { add_sum(sums, key, value); }

int64_t indexed_sum_of(const IndexedSum32& sums, uint32_t key)
{
    const int64_t* s = find_sum(sums, key);
    return s ? *s : 0;
}

int64_t indexed_sum_of(const IndexedSum64& sums, uint64_t key)
{
    const int64_t* s = find_sum(sums, key);
    return s ? *s : 0;
}

// Tells a key whose sum is 0 from a key that was never added, which indexed_sum_of cannot.
bool indexed_sum_has(const IndexedSum32& sums, uint32_t key) { return find_sum(sums, key) != nullptr; }

// [SECTION] Fight records ---------------------------------------------------------------------------

void destroy_fight(FightPtr& fight) { fight.reset(); }

uint32_t get_player_position(FightRecord& fight, uint64_t agent)
{
    auto it = fight.player_index.find(agent);
    if (it != fight.player_index.end())
        return it->second;
    const uint32_t p = static_cast<uint32_t>(fight.players.size());
    fight.player_index.emplace(agent, p);
    // Both sets get their row together; adding to one alone would break the shared position.
    PlayerDamage& a = fight.players.emplace_back();
    PlayerDamage& b = fight.players_no_barrier.emplace_back();
    a.agent = b.agent = agent;
    if (fight.kind == k_fight_plain) {
        if (!fight.series)
            fight.series = std::make_shared<SeriesStore>();
        // The third player, at position 2, gets runs 4 and 5 of the store. Their addresses hold
        // while more players join, because a deque does not move its elements when it grows at the
        // end.
        a.seconds = &fight.series->rows.emplace_back();
        b.seconds = &fight.series->rows.emplace_back();
    }
    return p;
}
