// A store into the saved-profile library at its cap of 100 entries, each a profile text of a whole
// setup (about 2 KB), as the "Speichern" button makes it: the file held, read and merged, the list
// written whole through a temporary file. Once with the file as this client left it, once with
// another client's save of it in between (the merge then has something to take in).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/addon_state.h"
#include "platform/files.h"
#include "services/saved_profiles.h"

namespace {

std::string profile_text(int i, int top)
{
    std::string out = "QEL-PROFIL 2;theme=fairy;tab=dmg;top=" + std::to_string(top) + ";n=" + std::to_string(i);
    while (out.size() < 2000)
        out += ";bcw=40,40,40,40,40,40,40,40,40,40,40,40,40";
    return out;
}

void store_into_full_library(benchmark::State& state, bool other_client_saves)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kestrix-bench-profile-library";
    std::filesystem::create_directories(dir);
    const std::string saved_dir = g_addon_dir;
    g_addon_dir = dir.string();
    std::string list;
    for (int i = 0; i < static_cast<int>(k_saved_profile_cap); ++i)
        list += "Profil " + std::to_string(i) + "\t" + profile_text(i, 0) + "\n";
    platform::write_file_replace(saved_profiles_path(), list);
    g_profiles_loaded = 0;
    load_saved_profiles();
    int round = 0;
    for (auto _ : state) {
        ++round;
        if (other_client_saves) {
            state.PauseTiming();
            std::string theirs = list;
            theirs.replace(theirs.find("top=0"), 5, "top=" + std::to_string(round % 50));
            platform::write_file_replace(saved_profiles_path(), theirs);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(store_saved_profile("Profil 42", profile_text(42, round % 50)));
    }
    state.counters["profiles"] = static_cast<double>(g_saved_profiles.size());
    g_saved_profiles.clear();
    g_profiles_loaded = 0;
    g_addon_dir = saved_dir;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace

static void BM_profile_store_into_100_entries(benchmark::State& state) { store_into_full_library(state, false); }
BENCHMARK(BM_profile_store_into_100_entries)->Unit(benchmark::kMillisecond);

static void BM_profile_store_into_100_entries_after_another_save(benchmark::State& state)
{
    store_into_full_library(state, true);
}
BENCHMARK(BM_profile_store_into_100_entries_after_another_save)->Unit(benchmark::kMillisecond);
