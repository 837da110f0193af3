#!/usr/bin/env bash
# Makes the README's pictures: four scripted runs of the real program, drawn offscreen at
# 540 x 960, each writing one PNG to docs/screenshots/. Builds the program first.
#   tools/screenshots.sh
# The scripts are tools/screenshots/*.txt (see the README's "Scripted play"); a run's save
# starts from tools/screenshots/<name>.save.json when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
log=$(mktemp)
cmake --preset release >"$log" 2>&1 && cmake --build --preset release -j "${JOBS:-4}" --target hogwash >>"$log" 2>&1 ||
  { tail -n 40 "$log"; echo "screenshots: the program does not build"; rm -f "$log"; exit 1; }
rm -f "$log"
out=$root/docs/screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# name: the script's name; then the options of its run.
runs=(
  "start|--seed 1"
  "playing|--seed 1 --autoplay --debug-level levels/main/level_06.json"
  "shop|--seed 1"
  "finish|--seed 1 --autoplay"
)
pids=()
for run in "${runs[@]}"; do
  name=${run%%|*}
  mkdir -p "$work/$name"
  [ -f "tools/screenshots/$name.save.json" ] && cp "tools/screenshots/$name.save.json" "$work/$name/savesData.json"
  # The script shoots into the working folder; the picture is moved into place when it is done.
  sed "s|@OUT@|$work/$name.png|" "tools/screenshots/$name.txt" >"$work/$name.txt"
  # shellcheck disable=SC2086 # the options are words
  SDL_VIDEODRIVER=offscreen build/release/hogwash ${run#*|} --ads consent=2 --data-dir "$work/$name" \
    --script "$work/$name.txt" >"$work/$name.log" 2>&1 &
  pids+=("$!:$name")
done
status=0
for p in "${pids[@]}"; do
  name=${p#*:}
  if wait "${p%%:*}" && [ -s "$work/$name.png" ]; then
    mv "$work/$name.png" "$out/$name.png"
    echo "docs/screenshots/$name.png"
  else
    tail -n 20 "$work/$name.log"
    echo "screenshots: the $name run failed"
    status=1
  fi
done
exit $status
