// The frames around a reread of the companion's design file, with four meter windows: a file as the
// companion writes it (a few kilobytes) and files at the size bound (1 MiB) of the kinds that cost the
// most to read (4,096 labels, then label lines over them; long consumable lists; short unknown lines).
// Each iteration draws the frame that finds the file changed, then frames 1 ms apart until one has
// taken the read over, then one frame with nothing to do. Mean wall times: "start_frame_ms" (the
// frame that finds the change), "take_frame_ms" (the frame that takes the read over), "worst_frame_ms"
// (the slowest frame of the reread, the mean over the iterations) and "plain_frame_ms"; "read_ms" is
// the time from the start to the take-over.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include <imgui.h>

#include "bench/four_windows.h"
#include "platform/files.h"
#include "services/design_file.h"

namespace {

std::string normal_file()
{
    std::string text = "theme=zevuzizuvo\ndesigns=classic,zevuzizuvo,fairy\nlang=en\nt0=15000\nt1=25000\nt2=32000\n"
                       "effects=1\nfocus=40,50,60\nup_ms=1000\ndown_ms=3000\nfade_ms=300\n";
    for (int i = 0; i < 120; ++i)
        text += "label.Quelltext " + std::to_string(i) + "=Display text " + std::to_string(i) + "\n";
    for (int i = 0; i < 72; ++i)
        text += "spec." + std::to_string(i) + "=Specialisation " + std::to_string(i) + "\n";
    text += "cons=";
    for (int i = 0; i < 200; ++i)
        text += std::to_string(9000 + i) + ":" + std::to_string(i & 1) + ",";
    text += "\n";
    return text;
}

// 1 MiB of label lines: the first 4,096 distinct, the rest overriding them.
std::string bound_labels_file()
{
    std::string text = "lang=en\n";
    for (int i = 0; text.size() < k_design_file_max; ++i)
        text += "label.Quelltext Nummer " + std::to_string(i % 4096) + "=Übersetzter Text “" + std::to_string(i) + "”\n";
    text.resize(k_design_file_max);
    return text;
}

// 1 MiB of consumable entries on lines of one piece each.
std::string bound_cons_file()
{
    std::string text;
    while (text.size() < k_design_file_max) {
        std::string line = "cons=";
        for (int i = 0; line.size() < k_design_line_piece - 16; ++i)
            line += std::to_string(100000 + i) + ":" + std::to_string(i & 1) + ",";
        text += line + "\n";
    }
    text.resize(k_design_file_max);
    return text;
}

// 1 MiB of short lines the reader skips.
std::string bound_short_lines_file()
{
    std::string text;
    while (text.size() < k_design_file_max)
        text += "x=1\n";
    text.resize(k_design_file_max);
    return text;
}

void design_file_frame(benchmark::State& state, const std::string& text)
{
    char root[] = "/tmp/kestrix-bench-XXXXXX";
    if (!mkdtemp(root)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    setenv("XDG_CONFIG_HOME", root, 1);
    std::string folder = root;
    for (const char* part : {"QEL Dravenloom", "designs", "zevuzizuvo"}) {
        folder = platform::join_path(folder, part);
        platform::create_directory(folder);
    }
    const std::string file = platform::join_path(folder, "addon.ini");
    platform::write_file_replace(file, text);

    std::optional<FourWindows> addon(std::in_place);
    for (int i = 0; i < 3; ++i)
        test_loader_frame(addon->loader);

    using clock = std::chrono::steady_clock;
    using ms = std::chrono::duration<double, std::milli>;
    double start_ms = 0, take_ms = 0, worst_ms = 0, plain_ms = 0, read_ms = 0;
    const auto frame = [] {
        const auto t0 = clock::now();
        FourWindows::frame();
        return ms(clock::now() - t0).count();
    };
    for (auto _ : state) {
        // Due, and the file's time seen as changed: this frame finds the file changed.
        g_design_file_check_ms = 0;
        g_design_file.file_time += 1;
        const auto begun = clock::now();
        double worst = frame();
        start_ms += worst;
        double last = 0;
        while (design_file_read_pending()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            last = frame();
            worst = std::max(worst, last);
        }
        read_ms += ms(clock::now() - begun).count();
        take_ms += last;
        worst_ms += worst;
        plain_ms += frame();
    }
    if (!g_design_file.loaded)
        state.SkipWithError("the design file was not read");
    const double n = static_cast<double>(state.iterations());
    state.counters["start_frame_ms"] = start_ms / n;
    state.counters["take_frame_ms"] = take_ms / n;
    state.counters["worst_frame_ms"] = worst_ms / n;
    state.counters["plain_frame_ms"] = plain_ms / n;
    state.counters["read_ms"] = read_ms / n;
    state.counters["file_bytes"] = static_cast<double>(text.size());
    addon.reset(); // unloaded before its files go
    unsetenv("XDG_CONFIG_HOME");
    platform::delete_file(file);
    for (int i = 0; i < 3; ++i) {
        rmdir(folder.c_str());
        folder = folder.substr(0, folder.rfind('/'));
    }
    rmdir(root);
}

void BM_design_file_frame_normal(benchmark::State& state) { design_file_frame(state, normal_file()); }
void BM_design_file_frame_bound_labels(benchmark::State& state) { design_file_frame(state, bound_labels_file()); }
void BM_design_file_frame_bound_cons(benchmark::State& state) { design_file_frame(state, bound_cons_file()); }
void BM_design_file_frame_bound_short_lines(benchmark::State& state) { design_file_frame(state, bound_short_lines_file()); }

} // namespace

BENCHMARK(BM_design_file_frame_normal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_design_file_frame_bound_labels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_design_file_frame_bound_cons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_design_file_frame_bound_short_lines)->Unit(benchmark::kMillisecond);
