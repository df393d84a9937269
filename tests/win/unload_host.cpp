// kestrix_unload_host DLL DIR HELD_FILE [may-stay]: loads the add-on library as the loader does, lets it
// poll a companion that takes every request and never answers (it notes each held request in
// HELD_FILE), unloads it while the request is held (HELD_FILE "-": no companion at all, the usual
// setup; it unloads after 450 ms of frames, its worker asleep after a failed cycle),
// frees the library and keeps running. Passes when unload did not wait on what holds the worker, the
// library left the process once its HTTP stack was done with it, and nothing called into it
// afterwards (a call into the freed library ends the process before the last line is printed).
// Unload's bound of a second catches a wait on what holds the worker, the held request's receive
// time-out (1.5 s) or a lookup's, not a slow machine: under a sanitizer on a busy machine unload
// takes a few hundred ms. The loader's goal of 100 ms is bench/bench_unload.cpp's to measure, and a
// worker left asleep (the rest of a 400 ms sleep) the link test's, against unload without a worker
// in the same process. Exit code 3: everything held but the bound (the script runs up to three
// hosts for it, as a busy machine may stretch one); 1: any other failure. "may-stay": the system
// may keep a freed library mapped (glibc keeps one with unique C++ symbols), so only the rest counts.
// The host itself uses no HTTP: the add-on library is the only user of the system's HTTP stack, as
// in the game, so that stack goes with it when it is freed.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <imgui.h>

#include "addon/addon.h"
#include "core/loader_api.h"
#include "platform/files.h"
#include "platform/system.h"
#include "tools/loader/test_loader.h"

namespace {

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point t)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

bool module_loaded(const std::string& name)
{
    for (const std::string& m : platform::loaded_module_names())
        if (m == name)
            return true;
    return false;
}

void fill_data_blocks(TestLoader* loader)
{
    uint8_t* mumble = test_loader_add_data_link(loader, "DL_MUMBLE_LINK", 5460);
    const uint32_t ui_tick = 1, map_id = 1062, map_type = 5;
    std::memcpy(mumble + 4, &ui_tick, 4);
    std::memcpy(mumble + 1136, &map_id, 4);
    std::memcpy(mumble + 1140, &map_type, 4);
    auto* nexus = reinterpret_cast<LoaderLinkBlock*>(
        test_loader_add_data_link(loader, "DL_NEXUS_LINK", sizeof(LoaderLinkBlock)));
    nexus->width = 1280;
    nexus->height = 720;
    nexus->scaling = 1.0f;
    nexus->is_gameplay = 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: kestrix_unload_host DLL DIR HELD_FILE [may-stay]\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::string held_file = argv[3];
    const bool may_stay = argc == 5 && std::strcmp(argv[4], "may-stay") == 0;
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    for (char& c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);

    platform::exit_on_crash();
    TestLoader* loader = test_loader_create(true);
    loader->addon_dir = argv[2];
    fill_data_blocks(loader);
    void* library = platform::load_library(path);
    using GetDef = AddonDefinition* (*)();
    auto get_def = library ? reinterpret_cast<GetDef>(platform::library_symbol(library, "GetAddonDef")) : nullptr;
    AddonDefinition* def = get_def ? get_def() : nullptr;
    if (!def) {
        std::fprintf(stderr, "unload host: cannot load %s\n", path.c_str());
        return 2;
    }
    def->load(&loader->api);
    // Frames until the add-on's companion request is held by the peer.
    const auto start = Clock::now();
    const bool no_companion = held_file == "-";
    while (no_companion ? ms_since(start) < 450 : !platform::stat_file(held_file).exists) {
        if (ms_since(start) > 20000) {
            std::fprintf(stderr, "unload host: the add-on never asked the companion\n");
            return 2;
        }
        test_loader_frame(loader);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto unload_start = Clock::now();
    def->unload();
    const long unload_ms = ms_since(unload_start);
    platform::free_library(library);
    const auto freed = Clock::now();
    // The library may stay mapped until its HTTP stack has closed every handle; then it must go.
    while (!may_stay && module_loaded(name) && ms_since(freed) < 30000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const long gone_ms = ms_since(freed);
    const bool gone = !module_loaded(name);
    // Keep running past every time-out of the held request (a second without one): a late call into
    // the freed library would end the process here.
    std::this_thread::sleep_for(std::chrono::milliseconds(no_companion ? 1000 : 4000));
    test_loader_destroy(loader);
    std::printf("unload host: unload %ld ms, library gone %s after %ld ms, still running\n", unload_ms,
                gone ? "yes" : "NO", gone_ms);
    if (!gone && !may_stay)
        return 1;
    return unload_ms < 1000 ? 0 : 3;
}
