#include "feed/skill_casts.h"

std::mutex g_skill_casts_lock;

void track_own_skill_cast(uint32_t, const char*, uint8_t, bool) {}
