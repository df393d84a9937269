// The live statistics engine. (Start-up subset: it counts what it is fed.)
#pragma once
#include <cstddef>
#include <cstdint>

struct LiveEngineCounters {
    uint32_t agent_records;
    uint32_t combat_records;
};

void create_live_engine();
void destroy_live_engine();
void ingest_record(const uint8_t* record, size_t length, uint64_t tick_ms);
LiveEngineCounters live_engine_counters();
