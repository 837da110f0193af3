#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset, clang) and runs each for a fixed time, all at
# once, from the seed corpus in tests/fuzz/corpus/. Fails when any target crashes.
#   tools/fuzz.sh [SECONDS]          each target for SECONDS (default 20)
#   tools/fuzz.sh --replay DIR...    runs the save, assets or cli target over DIR's inputs
#                                    (the folder name says which), e.g. tests/fuzz/crashes/assets
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_log=$(mktemp)
cmake --preset fuzz >"$build_log" 2>&1 && cmake --build --preset fuzz -j "${FUZZ_JOBS:-$(nproc)}" >>"$build_log" 2>&1 ||
  { tail -n 40 "$build_log"; echo "fuzz: the fuzz preset does not build"; rm -f "$build_log"; exit 1; }
rm -f "$build_log"
bin=$root/build/fuzz/tests/fuzz
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1

if [ "${1:-}" = "--replay" ]; then
  shift
  status=0
  for dir in "$@"; do
    "$bin/fuzz_$(basename "$dir")" "$dir"/* || status=1
  done
  exit $status
fi

seconds=${1:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=()
for t in save assets cli; do
  mkdir -p "$work/$t/corpus" "$work/$t/found"
  cp "$root/tests/fuzz/corpus/$t/"* "$work/$t/corpus/"
  # A fixed seed keeps a short run repeatable; the scratch corpus keeps the repository's small.
  (cd "$work/$t" && "$bin/fuzz_$t" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
     -close_fd_mask=1 -artifact_prefix="$work/$t/found/" "$work/$t/corpus" >"$work/$t/log" 2>&1) &
  pids+=($!)
done
status=0
i=0
for t in save assets cli; do
  if wait "${pids[$i]}"; then
    echo "fuzz_$t: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/$t/log" | tail -1), no crash"
  else
    status=1
    echo "fuzz_$t: CRASH"
    grep -E "ERROR|SUMMARY|what\(\)|terminate" "$work/$t/log" | head -5
    for f in "$work/$t/found/"*; do
      [ -e "$f" ] || continue
      mkdir -p "$root/build/fuzz/found/$t" && cp "$f" "$root/build/fuzz/found/$t/"
      echo "  input kept in build/fuzz/found/$t/$(basename "$f")"
    done
  fi
  i=$((i + 1))
done
exit $status
