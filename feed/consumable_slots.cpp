// [SECTION] The built-in table
// [SECTION] Intake
// [SECTION] Names
#include "feed/consumable_slots.h"

#include <algorithm>

#include "feed/design_maps.h"
#include "feed/live_engine.h"
#include "feed/live_engine_records.h"

// [SECTION] The built-in table ----------------------------------------------------------------------

const ConsumableRow* find_consumable_row(uint32_t buff_id)
{
    const ConsumableRow* end = k_consumable_table + k_consumable_count;
    const ConsumableRow* row = std::lower_bound(k_consumable_table, end, buff_id,
                                                [](const ConsumableRow& r, uint32_t id) { return r.buff_id < id; });
    return row != end && row->buff_id == buff_id ? row : nullptr;
}

// [SECTION] Intake ----------------------------------------------------------------------------------

namespace {

enum class SlotChange { none, apply, remove };

// Which agent the event applies a buff to or removes one from; decided before any lookup, so that
// the many events that are neither cost nothing more.
SlotChange classify(const CombatFields& ev, uint64_t* agent)
{
    switch (ev.is_statechange) {
    case 18:
        *agent = ev.src_agent;
        return SlotChange::apply;
    case 69:
        *agent = ev.dst_agent;
        return SlotChange::apply;
    case 72:
        *agent = ev.src_agent;
        return SlotChange::remove;
    case 0:
        // A removal that took time off carries it in buff_dmg too; an application never does.
        if (ev.buff == 0 || ev.is_activation != 0 || (ev.buff_dmg != 0 && ev.is_buffremove == 0))
            return SlotChange::none;
        if (ev.is_buffremove == 0) {
            *agent = ev.dst_agent;
            return SlotChange::apply;
        }
        if (ev.is_buffremove == 1) {
            *agent = ev.src_agent;
            return SlotChange::remove;
        }
        return SlotChange::none;
    default:
        return SlotChange::none;
    }
}

// At the cap: drops the slots of every agent that is no current squad member. True when the agent
// may have slots now. A squad is far smaller than the cap, so after one sweep the map has room for
// a long time; only a bogus stream fills it with current members.
bool make_slot_room(LiveEngine& engine, uint64_t agent)
{
    std::erase_if(engine.consumable_slots,
                  [&](const auto& entry) { return !is_current_squad_member(engine, entry.first); });
    return engine.consumable_slots.size() < k_max_consumable_agents || is_current_squad_member(engine, agent);
}

} // namespace

void update_consumable_slots(LiveEngine& engine, const CombatFields& ev)
{
    uint64_t agent = 0;
    const SlotChange change = classify(ev, &agent);
    if (change == SlotChange::none)
        return;
    if (change == SlotChange::apply && ev.value <= 0)
        return;
    int32_t slot = -1;
    if (const ConsumableRow* row = find_consumable_row(ev.skillid))
        slot = row->slot;
    else if (!find_published_buff_slot(ev.skillid, &slot))
        return;
    // The design file stores only 0 and 1; anything else is no slot.
    if (slot != k_food_slot && slot != k_utility_slot)
        return;
    if (!is_squad_member(engine, agent))
        return;
    if (change == SlotChange::apply) {
        auto it = engine.consumable_slots.find(agent);
        if (it == engine.consumable_slots.end()) {
            if (engine.consumable_slots.size() >= k_max_consumable_agents && !make_slot_room(engine, agent))
                return;
            it = engine.consumable_slots.emplace(agent, std::array<BuffSlot, 2>{}).first;
        }
        it->second[size_t(slot)] = BuffSlot{ev.skillid, int64_t(ev.time), int64_t(ev.value)};
        return;
    }
    auto it = engine.consumable_slots.find(agent);
    if (it != engine.consumable_slots.end() && it->second[size_t(slot)].buff_id == ev.skillid)
        it->second[size_t(slot)] = BuffSlot{};
}

// [SECTION] Names -----------------------------------------------------------------------------------

std::string lookup_buff_name(const LiveEngine& engine, uint32_t buff_id)
{
    if (const ConsumableRow* row = find_consumable_row(buff_id); row && row->name)
        return row->name;
    auto it = engine.skill_names.find(buff_id);
    if (it != engine.skill_names.end() && !it->second.empty())
        return it->second;
    return "Buff #" + std::to_string(buff_id);
}
