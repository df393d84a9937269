// Files the add-on reads on the render thread, at sizes it never writes itself: a skill-icon index of
// 2 million lines (84 MB), a "profile.txt" of 100 MB and a "fenster.ini" of 100 MB. Each iteration is
// the read a frame waits for (the first icon lookup of a load, the profile block's first frame, the
// settings read at load); the bounds keep each to what the add-on's own files can hold. And a store
// into a hand-made list of about 44,000 short lines up to the read bound (1 MB) that another client
// on the folder has rewritten since: the merge that store waits for. Beside them, the library as
// the add-on fills it: a store into 100 entries of whole-setup profile texts (about 2 KB each), with
// the file held, read, merged and written, once as this client left it and once after another
// client's save of it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/addon_state.h"
#include "core/settings.h"
#include "meter/side_overlays.h"
#include "platform/files.h"
#include "services/icon_cache.h"
#include "services/saved_profiles.h"

namespace {

struct HugeFiles {
    std::filesystem::path dir;
    HugeFiles()
    {
        dir = std::filesystem::temp_directory_path() / "kestrix-bench-huge-files";
        std::filesystem::create_directories(dir);
        g_addon_dir = dir.string();
        std::string index;
        index.reserve(85u << 20);
        for (uint32_t id = 1; index.size() < 84u * 1000u * 1000u; ++id)
            index += std::to_string(id) + "\t/file/0123456789ABCDEF0123456789ABCDEF01234567/" + std::to_string(id) + ".png\n";
        platform::write_file_replace(build_icon_index_path(), index);
        std::string profiles;
        profiles.reserve(101u << 20);
        for (int i = 0; profiles.size() < 100u * 1000u * 1000u; ++i)
            profiles += "Profil " + std::to_string(i) + "\tQEL-PROFIL 2;theme=classic;tab=dmg;top=" + std::to_string(i % 50) +
                        ";" + std::string(900, 'x') + "\n";
        platform::write_file_replace(saved_profiles_path(), profiles);
        std::string settings;
        settings.reserve(101u << 20);
        while (settings.size() < 100u * 1000u * 1000u)
            settings += "theme=classic\nlang=2\nrowgap=3\nfont=nexus\n";
        platform::write_file_replace((dir / "fenster.ini").string(), settings);
    }
    ~HugeFiles()
    {
        g_addon_dir.clear();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

HugeFiles& huge_files()
{
    static HugeFiles files;
    return files;
}

// The add-on folder of a profile benchmark, with "profile.txt" holding `list` and the list loaded;
// the folder goes again, and the list with it, at the end.
struct ProfileFolder {
    std::filesystem::path dir;
    std::string saved_dir = g_addon_dir;
    ProfileFolder(const char* name, const std::string& list)
    {
        dir = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(dir);
        g_addon_dir = dir.string();
        platform::write_file_replace(saved_profiles_path(), list);
        g_profiles_loaded = 0;
        load_saved_profiles();
    }
    ~ProfileFolder()
    {
        g_saved_profiles.clear();
        g_profiles_loaded = 0;
        g_addon_dir = saved_dir;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

std::string profile_text(int i, int top)
{
    std::string out = "QEL-PROFIL 2;theme=fairy;tab=dmg;top=" + std::to_string(top) + ";n=" + std::to_string(i);
    while (out.size() < 2000)
        out += ";bcw=40,40,40,40,40,40,40,40,40,40,40,40,40";
    return out;
}

void store_into_full_library(benchmark::State& state, bool other_client_saves)
{
    std::string list;
    for (int i = 0; i < static_cast<int>(k_saved_profile_cap); ++i)
        list += "Profil " + std::to_string(i) + "\t" + profile_text(i, 0) + "\n";
    const ProfileFolder folder("kestrix-bench-profile-library", list);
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
}

} // namespace

static void BM_skill_icon_index_of_84_mb(benchmark::State& state)
{
    huge_files();
    g_icon_lock_ready.store(1);
    for (auto _ : state) {
        read_skill_icon_index();
        state.PauseTiming();
        {
            std::lock_guard<std::mutex> lock(g_icon_lock);
            state.counters["skills"] = static_cast<double>(g_skill_icon_paths.size());
            g_skill_icon_paths.clear();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_skill_icon_index_of_84_mb)->Unit(benchmark::kMillisecond);

static void BM_profile_list_of_100_mb(benchmark::State& state)
{
    huge_files();
    for (auto _ : state) {
        load_saved_profiles();
        state.counters["profiles"] = static_cast<double>(g_saved_profiles.size());
    }
    g_saved_profiles.clear();
    g_profiles_loaded = 0;
}
BENCHMARK(BM_profile_list_of_100_mb)->Unit(benchmark::kMillisecond);

static void BM_profile_store_merging_44000_lines(benchmark::State& state)
{
    auto list = [](int changed) {
        std::string out;
        for (int i = 0; out.size() < k_saved_profiles_file_max - 100; ++i)
            out += "P" + std::to_string(i) + "\tQEL-PROFIL 2;t=" + std::to_string(i == changed ? 1 : 0) + "\n";
        return out;
    };
    const std::string a = list(-1), b = list(7);
    const ProfileFolder folder("kestrix-bench-profile-merge", a);
    bool other = false;
    for (auto _ : state) {
        state.PauseTiming();
        other = !other;
        platform::write_file_replace(saved_profiles_path(), other ? b : a); // the other client's save
        state.ResumeTiming();
        benchmark::DoNotOptimize(store_saved_profile("P3", other ? "QEL-PROFIL 2;t=5" : "QEL-PROFIL 2;t=0"));
        state.counters["profiles"] = static_cast<double>(g_saved_profiles.size());
    }
}
BENCHMARK(BM_profile_store_merging_44000_lines)->Unit(benchmark::kMillisecond);

static void BM_profile_store_into_100_entries(benchmark::State& state) { store_into_full_library(state, false); }
BENCHMARK(BM_profile_store_into_100_entries)->Unit(benchmark::kMillisecond);

static void BM_profile_store_into_100_entries_after_another_save(benchmark::State& state)
{
    store_into_full_library(state, true);
}
BENCHMARK(BM_profile_store_into_100_entries_after_another_save)->Unit(benchmark::kMillisecond);

static void BM_settings_file_of_100_mb(benchmark::State& state)
{
    const std::string path = (huge_files().dir / "fenster.ini").string();
    for (auto _ : state)
        benchmark::DoNotOptimize(read_settings_file(path));
    reset_settings_to_defaults();
}
BENCHMARK(BM_settings_file_of_100_mb)->Unit(benchmark::kMillisecond);
