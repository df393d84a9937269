// [SECTION] State
// [SECTION] Tests
#include "views/arcdps_presence.h"

#include <string>
#include <vector>

#include "feed/combat_callbacks.h"
#include "platform/clock.h"
#include "platform/system.h"

// [SECTION] State

uint64_t g_last_presence_test_ms = 0;

void reset_arcdps_presence() { g_last_presence_test_ms = 0; }

// [SECTION] Tests

static bool list_has(const std::vector<std::string>& names, const char* name)
{
    for (const std::string& n : names)
        if (n == name)
            return true;
    return false;
}

bool is_module_loaded(const char* file_name)
{
    return list_has(platform::loaded_module_names(), file_name);
}

static int32_t find_arcdps()
{
    if (g_arcdps_seen.load())
        return 1;
    const std::vector<std::string> modules = platform::loaded_module_names();
    // A process always has modules; an empty list means the snapshot failed.
    if (modules.empty())
        return -1;
    if (list_has(modules, "arcdps.dll") || list_has(modules, "gw2addon_arcdps.dll"))
        return 1;
    // A renamed arcdps is still the only module with these two exports.
    static const char* const k_exports[] = {"e3", "e5"};
    return platform::any_module_exports(k_exports, 2) ? 1 : 0;
}

int32_t test_arcdps_presence()
{
    const int32_t result = find_arcdps();
    g_arcdps_present.store(result);
    g_last_presence_test_ms = platform::tick_ms64();
    return result;
}

int32_t arcdps_presence(uint64_t now_ms)
{
    const int32_t stored = g_arcdps_present.load();
    if ((stored == 0 || stored == 1) && now_ms - g_last_presence_test_ms <= k_presence_valid_ms)
        return stored;
    return test_arcdps_presence();
}
