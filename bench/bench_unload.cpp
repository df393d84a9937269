// Unload as the loader meets it: the loader expects it back within 100 ms. Two setups: a companion
// that takes the worker's request and never answers (a socket that listens and never accepts: the
// system completes the connection and keeps the request), and nothing on the companion's port, the
// usual setup, where the worker sleeps after its failed cycle. The unload_ms counter is the time of
// one unload; the tests bound unload only where it waits on something held.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "addon/addon.h"
#include "core/frame_state.h"
#include "services/companion_link.h"
#include "tools/loader/test_loader.h"

namespace {

// A port on 127.0.0.1: listening (and never accepting) when `listening`, else closed again.
struct CompanionPort {
    int fd = -1;
    uint16_t port = 0;

    explicit CompanionPort(bool listening)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0 || (listening && listen(fd, 8) != 0))
            return;
        port = ntohs(addr.sin_port);
        if (!listening) {
            close(fd);
            fd = -1;
        }
    }
    ~CompanionPort()
    {
        if (fd >= 0)
            close(fd);
    }
};

void unload_against(benchmark::State& state, bool listening)
{
    CompanionPort companion(listening);
    if (companion.port == 0) {
        state.SkipWithError("no port on 127.0.0.1");
        return;
    }
    const platform::HttpEndpoint saved = g_companion_endpoint;
    g_companion_endpoint.port = companion.port;
    TestLoader* loader = test_loader_create(true);
    double total_ms = 0;
    for (auto _ : state) {
        addon_load(&loader->api);
        g_poll_mask = 1;
        // The worker's first cycle is under way: its request is held, or it failed and sleeps.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        const auto start = std::chrono::steady_clock::now();
        addon_unload();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        total_ms += took.count() * 1000.0;
    }
    g_poll_mask = 0;
    state.counters["unload_ms"] = total_ms / static_cast<double>(state.iterations());
    test_loader_destroy(loader);
    g_companion_endpoint = saved;
}

void BM_unload_stalled_companion(benchmark::State& state) { unload_against(state, true); }
void BM_unload_no_companion(benchmark::State& state) { unload_against(state, false); }

} // namespace

BENCHMARK(BM_unload_stalled_companion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_unload_no_companion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
