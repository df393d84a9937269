// libFuzzer target: any bytes as an answer of the skill lookup. Beyond the sanitizers' checks it
// asserts that every result path is empty or passes the render-path rule (so no answer can put a
// line break, a TAB or a path outside the icon folder into the index or the cache), and that the scan
// is a pure function of its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/icon_cache.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::vector<IconCacheEntry> first = scan_skill_lookup(body, "https://render.example");
    for (const IconCacheEntry& e : first) {
        check(e.path.empty() || valid_render_path(e.path));
        check(e.path.find_first_of("\t\r\n") == std::string::npos);
    }
    const std::vector<IconCacheEntry> second = scan_skill_lookup(body, "https://render.example");
    check(first.size() == second.size());
    for (size_t i = 0; i < first.size(); ++i)
        check(first[i].skill_id == second[i].skill_id && first[i].path == second[i].path);
    return 0;
}
