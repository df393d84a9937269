#include "feed/live_engine.h"

#include <mutex>

namespace {
struct LiveEngine {
    std::mutex lock;
    LiveEngineCounters counters{};
};
} // namespace

static LiveEngine* g_live_engine = nullptr;

void create_live_engine()
{
    if (!g_live_engine)
        g_live_engine = new LiveEngine;
}

void destroy_live_engine()
{
    delete g_live_engine;
    g_live_engine = nullptr;
}

void ingest_record(const uint8_t* record, size_t length, uint64_t)
{
    LiveEngine* e = g_live_engine;
    if (!e || !record || length == 0)
        return;
    std::lock_guard<std::mutex> lock(e->lock);
    if (record[0] == 'A')
        ++e->counters.agent_records;
    else if (record[0] == 'E')
        ++e->counters.combat_records;
}

LiveEngineCounters live_engine_counters()
{
    LiveEngine* e = g_live_engine;
    if (!e)
        return {};
    std::lock_guard<std::mutex> lock(e->lock);
    return e->counters;
}
