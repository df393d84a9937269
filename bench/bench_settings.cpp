// "fenster.ini" on the render thread: writing the text, saving it to disk (temporary file and rename)
// and reading a full file back, with windows 2 to 4 in use (230 lines).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/settings.h"
#include "platform/files.h"

namespace {

// Holds the global settings in their filled state for as long as the object lives. Each benchmark
// creates one before its loop, and the destructor undoes the changes even on an early exit.
struct FullSettings {
    std::filesystem::path dir;
    FullSettings()
    {
        dir = std::filesystem::temp_directory_path() / "kestrix-bench-settings";
        std::filesystem::create_directories(dir);
        reset_settings_to_defaults();
        std::strcpy(g_settings.bcw, "90,40,40,40,40,40,40,40,40,40,40,40,40");
        std::strcpy(g_settings.bord, "11,10,9,8,7,6,5,4,3,2,1,0");
        // Slots count from 0, so 1 to 3 stand for windows 2 to 4.
        for (int32_t slot = 1; slot <= 3; ++slot) {
            set_window_slot_used(slot, true);
            std::strcpy(parked_window_settings(slot)->bcw, "1,2,3,4,5,6,7,8,9,10,11,12,400");
        }
        g_settings_path = (dir / "fenster.ini").string();
    }
    ~FullSettings()
    {
        // The path is cleared before the directory goes, so it never names a deleted file. The
        // error_code form of remove_all reports a failure instead of throwing, which in a
        // destructor would end the process.
        g_settings_path.clear();
        reset_settings_to_defaults();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

} // namespace

static void BM_format_settings_file(benchmark::State& state)
{
    FullSettings full;
    // Declared outside the loop so passes can reuse its buffer; its final size also serves for the
    // byte rate.
    std::string text;
    for (auto _ : state) {
        format_settings_file(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_format_settings_file);

static void BM_save_settings_file(benchmark::State& state)
{
    FullSettings full;
    for (auto _ : state) {
        // Raised on each pass so that every save starts with changes marked as pending.
        g_settings_dirty = 1;
        benchmark::DoNotOptimize(save_settings_file());
    }
}
BENCHMARK(BM_save_settings_file);

static void BM_read_settings_file(benchmark::State& state)
{
    FullSettings full;
    // Saved once outside the loop, which keeps the cost of writing out of the read time.
    save_settings_file();
    for (auto _ : state)
        benchmark::DoNotOptimize(read_settings_file(g_settings_path));
}
BENCHMARK(BM_read_settings_file);
