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
failed=()
run_preset() {
  local p=$1
  cmake --preset "$p" >/dev/null || return 1
  cmake --build --preset "$p" -j "$jobs" || return 1
  if [ "$p" = bench ]; then
    local b
    for b in build/bench/bench/kestrix_bench_*; do
      [ -x "$b" ] || continue
      "$b" --benchmark_min_time=0.01 >/dev/null || return 1
    done
    echo "benchmarks ran"
  else
    ctest --preset "$p" -j "$jobs"
  fi
}
# Every configuration runs even when an earlier one failed, so one run shows every failure.
for p in "${presets[@]}"; do
  echo "== $p"
  SECONDS=0
  if run_preset "$p"; then
    echo "== $p passed in ${SECONDS}s"
  else
    echo "== $p FAILED after ${SECONDS}s"
    failed+=("$p")
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
echo "all configurations passed: ${presets[*]}"
