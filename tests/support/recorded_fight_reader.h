// [SECTION] Readings
// [SECTION] Taken, defence and casts
// [SECTION] Combat start and generation
// [SECTION] Squad fights
//
// What a recorded stream's raw events say about one player, read straight from the events and
// without any of the add-on's code: the figures that a replay through the add-on is held against.
// Kept small on purpose; it knows the stream's forms, not the add-on's trackers.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/recording.h"

// [SECTION] Readings --------------------------------------------------------------------------------

// The squad feed's damage of the player (and its minions) on non-player agents: strikes and condition
// ticks as the squad feed reports them.
int64_t read_squad_damage(const Recording& r, uint64_t player);

// Own hits of the player seen in either feed, each hit once: a local copy and a squad copy of the
// same skill on the same target pair up when their event times are close (strikes within 400 ms,
// condition ticks within 1000 ms), each copy at most once, the nearest first.
int64_t read_own_hits(const Recording& r, uint64_t player);

struct BoonReading {
    double uptime_percent = 0; // time with at least one stack, in percent of the window
    double average_stacks = 0; // stack time over the window
};

// A boon on the agent (or any buff on any agent: a condition on a foe) over [from, to) from the squad
// feed's buff events: each stack (by its id) lives from its application, buff-initial record or
// activation until its removal (a removal of all stacks ends every stack), or until its time left
// runs out when no removal comes. An extension sets its stack's time left anew.
BoonReading read_boon(const Recording& r, uint64_t agent, uint32_t buff_id, int64_t from, int64_t to);

struct RemovalReading {
    int64_t cleanses_of_others = 0;
    int64_t own_cleanses = 0;
    int64_t strips = 0;
};

// Removals of all stacks by the squad member in [from, to): conditions taken off squad members
// (itself or others) and boons taken off foes. A removal that arrives both as a state change and as
// an ordinary event with the same stack id is one removal.
RemovalReading read_removals(const Recording& r, uint64_t remover, int64_t from, int64_t to);

// [SECTION] Taken, defence and casts ----------------------------------------------------------------

struct TakenReading {
    int64_t damage = 0;
    int64_t hits = 0;
    // skill id * 2 + 1 for a condition tick -> damage
    std::map<uint64_t, int64_t> by_skill;
};

// What the agent took in [from, to] (both ends inside) from sources that are neither a squad member
// nor a minion of one: strikes and condition ticks as the squad feed reports them.
TakenReading read_damage_taken(const Recording& r, uint64_t agent, int64_t from, int64_t to);

struct DefenceReading {
    int64_t dodges = 0;
    int64_t blocks = 0;
    int64_t evades = 0;
    int64_t invulnerable = 0;
};

// The agent's dodges (starts of the two dodge skills) and the strikes on it that were blocked, evaded
// or absorbed, in [from, to].
DefenceReading read_defence(const Recording& r, uint64_t agent, int64_t from, int64_t to);

struct CastReading {
    uint32_t skill = 0;
    uint64_t time = 0;
    uint8_t end = 0; // the activation that ended it: 3 or 5 finished, 4 cancelled; 0 none
};

// The agent's casts in stream order, from whichever feed carries them, each cast once: a start seen in
// both feeds is one cast when skill and event time agree within 50 ms. A finish or a cancel ends the
// newest cast of its skill that has not ended.
std::vector<CastReading> read_casts(const Recording& r, uint64_t agent);

// [SECTION] Combat start and generation -------------------------------------------------------------

// The fight's length from entering combat: from the earliest enter-combat state change of a squad
// member in the 15 s before the squad's first hit on a non-player agent to the squad's last such hit,
// by the squad feed's times.
int64_t read_combat_duration(const Recording& r);

// Stack time of the boon that the source's own applications gave squad members over [from, to), in
// ms. A stack of a duration-stacking boon runs only while it is the active one: from its application
// when the target held no running stack, or from an activation naming it, until its removal, the
// target's next activation or the end of its time left. A stack of an intensity-stacking boon runs
// from its application until its removal or the end of its time left (an activation naming it sets
// that anew). A stack's source is the
// source of the latest application or buff-initial record of its id; an extension (no source) lets
// the extended stack run to the new time left it names. An activation in the moment its stack is
// removed names a stack that has gone (squad logs send both).
int64_t read_boon_generation_ms(const Recording& r, uint64_t source, uint32_t buff_id, int64_t from, int64_t to);

// [SECTION] Squad fights ----------------------------------------------------------------------------

// The squad members that the recording's agent notifications name, in id order.
std::vector<uint64_t> read_squad(const Recording& r);

// The squad feed's damage of the player (and its minions) on non-player agents by the target's name;
// an agent the feed could not resolve (prof 0, named "0") is "#0".
std::map<std::string, int64_t> read_squad_damage_by_target(const Recording& r, uint64_t player);

struct BossBody {
    uint64_t agent = 0;
    uint64_t first_hit = 0, last_hit = 0; // the squad's
    uint64_t last_event = 0;              // the last event that names it: it was there until then
};

// The bodies of this name that the squad fought one after the other: the main target first, then by
// squad damage taken each agent of the name (gadgets too) whose squad hits all fell outside the time
// from the first to the last squad hit of every body taken before. An event names an agent as its
// source, or as its destination when it is no state change or one of a buff's.
std::vector<BossBody> read_boss_bodies(const Recording& r, const std::string& name);
