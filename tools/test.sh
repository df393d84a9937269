#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test: native, AddressSanitizer
# with UndefinedBehaviorSanitizer, ThreadSanitizer, the benchmarks (a short run), the Windows DLL with
# its Wine tests, every libFuzzer target for a fixed number of runs under AddressSanitizer, and, when
# ../shared/imgui-1.80 (the loader's Dear ImGui) exists next to the tree, the DLL with its Wine tests
# and the native tests against it.
#   tools/test.sh [preset ...]     default: native asan tsan bench mingw fuzz [mingw-imgui180 native-imgui180]
# KESTRIX_DROP_BUILDS=1 (.ci/run sets it) removes each configuration's build folder once it has run, but
# for its test logs, fuzz findings and the DLL: the eight folders together take about 9 GB, one at a time 2.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/tools/setup.sh"
. "$root/tools/compiler_cache.sh"
presets=("$@")
# The loader's Dear ImGui: next to the tree, or where KESTRIX_IMGUI180_DIR says.
imgui180=${KESTRIX_IMGUI180_DIR:-$root/../shared/imgui-1.80}
if [ "${#presets[@]}" -eq 0 ]; then
  presets=(native asan tsan bench mingw fuzz)
  if [ -f "$imgui180/imgui.h" ]; then
    presets+=(mingw-imgui180 native-imgui180)
  else
    echo "== no $imgui180: the builds against the loader's Dear ImGui are skipped"
  fi
fi
jobs=${KESTRIX_JOBS:-$(nproc)} # KESTRIX_JOBS: fewer on a shared machine
failed=()
fuzz_runs=20000
# Runs "$@" in the background once fewer than $jobs such runs are going; wait_all then reports
# whether every one of them passed. The fuzz targets and the benchmarks run one process each on one
# core: side by side they take the machine's cores instead of one.
pending=()
run_limited() {
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  "$@" &
  pending+=($!)
}
wait_all() {
  local pid ok=0
  for pid in "${pending[@]}"; do wait "$pid" || ok=1; done
  pending=()
  return $ok
}
# Every libFuzzer target, built with clang-14 under AddressSanitizer and UBSan, runs fuzz_runs inputs
# from its seeds (corpus/NAME for kestrix_fuzz_NAME). New inputs go to a scratch folder in build/, so
# the tree's seeds stay as they are; a crash leaves its input in build/fuzz/findings.
fuzz_target() {
  local t=$1 name=${1##*/kestrix_fuzz_} seeds scratch
  seeds=tests/fuzz/corpus/$name
  scratch=build/fuzz/scratch/$name
  rm -rf "$scratch"
  mkdir -p "$scratch"
  [ -d "$seeds" ] || seeds=
  ASAN_OPTIONS=detect_leaks=1 "$t" -runs=$fuzz_runs -seed=1 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix=build/fuzz/findings/"$name"- "$scratch" $seeds >build/fuzz/"$name".log 2>&1 \
    || { tail -n 40 build/fuzz/"$name".log; echo "fuzz target $name failed"; return 1; }
  echo "fuzz target $name: $fuzz_runs runs clean"
}
run_fuzz() {
  cmake -S tests/fuzz -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null || return 1
  rm -f build/fuzz.build-failed.log
  cmake --build build/fuzz -j "$jobs" 2>&1 | tee build/fuzz.build.log \
    || { mv build/fuzz.build.log build/fuzz.build-failed.log; return 1; }
  rm -f build/fuzz.build.log
  local t ran=0
  mkdir -p build/fuzz/findings
  for t in build/fuzz/kestrix_fuzz_*; do
    [ -x "$t" ] || continue
    run_limited fuzz_target "$t"
    ran=$((ran + 1))
  done
  wait_all || return 1
  [ "$ran" -gt 0 ] || { echo "no fuzz targets built"; return 1; }
}
bench_once() {
  "$1" --benchmark_min_time=0.01 >/dev/null || { echo "benchmark ${1##*/} failed"; return 1; }
}
run_preset() {
  local p=$1
  if [ "$p" = fuzz ]; then
    run_fuzz
    return
  fi
  local extra=()
  case "$p" in *-imgui180) extra=(-DIMGUI_DIR="$imgui180") ;; esac
  # The builds against either ImGui compile what does not draw (the platform layer, the feed, the
  # engine, the live view text and their tests) to the same objects: one compiler cache in build/
  # (tools/compiler_cache.sh) makes them once.
  case "$p" in native|native-imgui180|mingw|mingw-imgui180)
    extra+=(-DCMAKE_C_COMPILER_LAUNCHER="$compiler_cache_launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$compiler_cache_launcher") ;;
  esac
  cmake --preset "$p" "${extra[@]}" >/dev/null || return 1
  # A failed build's output is kept beside the folder and told again at the end.
  rm -f "build/$p.build-failed.log" "build/$p/Testing/Temporary/LastTestsFailed.log"
  cmake --build --preset "$p" -j "$jobs" 2>&1 | tee "build/$p.build.log" \
    || { mv "build/$p.build.log" "build/$p.build-failed.log"; return 1; }
  rm -f "build/$p.build.log"
  if [ "$p" = bench ]; then
    local b
    for b in build/bench/bench/kestrix_bench_*; do
      [ -x "$b" ] || continue
      run_limited bench_once "$b"
    done
    wait_all || return 1
    echo "benchmarks ran"
  else
    ctest --preset "$p" -j "$jobs"
  fi
}
# Keeps what a failure is read from (ctest's logs, the fuzz findings and logs) and the built DLL,
# and removes the rest.
drop_build() {
  local dir=build/$1 keep
  [ -d "$dir" ] || return 0
  keep=$(mktemp -d build/kept.XXXXXX)
  if [ -d "$dir/Testing" ]; then mv "$dir/Testing" "$keep/"; fi
  if [ -d "$dir/findings" ]; then mv "$dir/findings" "$keep/"; fi
  mv "$dir"/*.log "$dir"/*.dll "$keep/" 2>/dev/null || true
  rm -rf "$dir"
  mv "$keep" "$dir"
}
# What failed in configuration $1, told again at the end of the run (a log is often read from its
# end): the tests ctest found failing with the end of their output, or else the end of the build.
tell_failure() {
  local p=$1 dir=build/$1 failed_list test
  failed_list=$dir/Testing/Temporary/LastTestsFailed.log
  if [ -s "$failed_list" ]; then
    echo "== $p: the tests that failed, each with the end of its output"
    while IFS= read -r test; do
      test=${test#*:}
      echo "-- $test"
      awk -v name="$test" '
        $0 ~ /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); mine = ($0 == name); next }
        mine && /^Output:$/ { out = 1; getline; next }
        mine && out && /^<end of output>$/ { out = 0; mine = 0; next }
        mine && out { print }' "$dir/Testing/Temporary/LastTest.log" | tail -n 60
    done <"$failed_list"
  elif [ -f "build/$p.build-failed.log" ]; then
    echo "== $p: the end of its failed build"
    tail -n 40 "build/$p.build-failed.log"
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
  if [ "${KESTRIX_DROP_BUILDS:-0}" = 1 ]; then drop_build "$p"; fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  for p in "${failed[@]}"; do tell_failure "$p"; done
  echo "failed: ${failed[*]}"
  exit 1
fi
echo "all configurations passed: ${presets[*]}"
