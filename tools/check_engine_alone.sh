#!/usr/bin/env bash
# Proves that the engine stands alone: copies the build files, engine/ and the
# engine's tests and fixtures (no game/, app/, assets/, bench/ or game fixtures)
# into WORK/tree, then configures, builds and runs the engine tests there.
#
#   tools/check_engine_alone.sh SOURCE WORK [BUILD_DIR [BUILD_TYPE]]
#
# BUILD_DIR is where the build goes inside the copy (default build/release); put it
# where the caller's build sits in SOURCE and the compiler cache serves the copy.
# The build folder is kept between runs and the sources keep their times, so a
# second run only rebuilds what changed.
set -euo pipefail
src=$(cd "$1" && pwd)
tree=$2/tree
build_rel=${3:-build/release}
build_type=${4:-Release}
jobs=$(nproc)
((jobs > 6)) && jobs=6

mkdir -p "$tree"
keep=${build_rel%%/*}
find "$tree" -mindepth 1 -maxdepth 1 ! -name "$keep" -exec rm -rf {} +
mkdir -p "$tree/tests/fixtures"
cp -a "$src/CMakeLists.txt" "$src/cmake" "$src/engine" "$tree/"
cp -a "$src/tests/CMakeLists.txt" "$src/tests/engine" "$src/tests/support" "$tree/tests/"
for f in "$src"/tests/fixtures/*; do
  [[ $(basename "$f") == game ]] || cp -a "$f" "$tree/tests/fixtures/"
done

build=$tree/$build_rel
log=$2/last_run.log
: >"$log"
run() {
  if ! "$@" >>"$log" 2>&1; then
    tail -n 60 "$log"
    echo "engine alone: failed: $*"
    exit 1
  fi
}
run cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DHOGWASH_BENCH=OFF
if ! grep -q '^HOGWASH_GAME:BOOL=OFF$' "$build/CMakeCache.txt"; then
  echo "engine alone: the copy configured with the game on"
  exit 1
fi
run cmake --build "$build" -j "$jobs"
run ctest --test-dir "$build" -j "$jobs" --output-on-failure
echo "engine alone: $(grep -E 'tests passed' "$log")"
