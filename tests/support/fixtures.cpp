/*
 * Gives tests a temporary folder of their own and the add-on behind a test loader on a manual
 * clock. SetUp prepares clock, worker switches and loader but does not load the add-on, so a test
 * can adjust the loader before it calls load(). The clock and the switches are global, so TearDown
 * puts them back for the next test.
 */
#include "tests/support/fixtures.h"

#include "services/companion_link.h"
#include "services/icon_cache.h"

#include <atomic>
#include <cstring>
#include <filesystem>

#include "addon/addon.h"
#include "fonts/embedded_fonts.h"
#include "platform/clock.h"

ScratchDir::ScratchDir()
{
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto p = base / ("kestrix-test-" + std::to_string(::testing::UnitTest::GetInstance() ? counter.fetch_add(1) : 0) +
                         "-" + std::to_string(std::hash<std::string>{}(std::to_string(reinterpret_cast<uintptr_t>(this)))));
        std::error_code ec;
        // True only when this call made the folder; a name already taken leads to another try with
        // the next counter value.
        if (std::filesystem::create_directory(p, ec)) {
            path = p.string();
            break;
        }
    }
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::filesystem::remove_all(path, ec);
}

std::string ScratchDir::file(const std::string& name) const { return (std::filesystem::path(path) / name).string(); }

void LoadedAddon::SetUp()
{
    platform::install_manual_clock(1'000'000);
    g_companion_worker_autostart = 0; // no peer: the link tests start the workers themselves
    g_icon_worker_autostart = 0;
    loader = test_loader_create(true);
    loader->addon_dir = dir.file("QEL Kestrix");
}

void LoadedAddon::TearDown()
{
    // Must precede destroying the loader, whose api the add-on was given.
    unload();
    test_loader_destroy(loader);
    loader = nullptr;
    platform::remove_manual_clock();
    g_companion_worker_autostart = 1;
    g_icon_worker_autostart = 1;
}

void LoadedAddon::load()
{
    addon_load(&loader->api);
    loaded = true;
}

void LoadedAddon::unload()
{
    // The flag lets a test unload by itself; the call from TearDown then does nothing.
    if (loaded)
        addon_unload();
    loaded = false;
}

bool use_sandbox_loader_font(TestLoader* loader)
{
    for (const EmbeddedFontRow& row : k_embedded_fonts)
        if (std::strcmp(row.key, "firasans") == 0)
            return test_loader_use_loader_fonts(loader, row.data, row.size());
    return false;
}
