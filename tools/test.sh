#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test: native, AddressSanitizer
# with UndefinedBehaviorSanitizer, ThreadSanitizer, the benchmarks (a short run), and the Windows DLL
# with its Wine tests.
#   tools/test.sh [preset ...]     default: native asan tsan bench mingw
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/tools/setup.sh"
presets=("$@")
[ "${#presets[@]}" -gt 0 ] || presets=(native asan tsan bench mingw)
jobs=$(nproc)
for p in "${presets[@]}"; do
  echo "== $p"
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p" -j "$jobs"
  if [ "$p" = bench ]; then
    for b in build/bench/bench/kestrix_bench_*; do
      [ -x "$b" ] && "$b" --benchmark_min_time=0.01 >/dev/null
    done
    echo "benchmarks ran"
  else
    ctest --preset "$p" -j "$jobs"
  fi
done
