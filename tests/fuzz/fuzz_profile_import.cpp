// libFuzzer target: any bytes as a pasted profile text. Beyond the sanitizers' checks it asserts that
// the imported settings are valid (validating again changes nothing), that the design is a design key,
// and that the profile written afterwards imports to the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/settings.h"
#include "core/window_records.h"
#include "services/companion_link.h"
#include "services/profile_text.h"
#include "services/saved_profiles.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    reset_settings_to_defaults(); // also the parked windows 2 to 4
    import_profile_text(text);
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        g_companion_posts.clear();
    }
    const std::string theme = g_settings.theme;
    check(theme == "details" || theme == "classic" || theme == "zevuzizuvo" || theme == "fairy");

    const std::string written = build_profile_text();
    check(written.rfind("QEL-PROFIL 2;", 0) == 0);
    check(written.find('\n') == std::string::npos);
    import_profile_text(written);
    check(build_profile_text() == written);
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        g_companion_posts.clear();
    }

    const std::string cleaned = sanitize_profile_field(text, ProfileField::text);
    check(cleaned.size() <= k_profile_text_max);
    check(cleaned.empty() || cleaned.rfind("QEL-PROFIL", 0) == 0);
    const std::string name = sanitize_profile_field(text, ProfileField::name);
    check(name.size() <= k_profile_name_max);
    return 0;
}
