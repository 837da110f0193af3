#!/usr/bin/env bash
# Checks an installed copy of the game (`cmake --install BUILD --prefix PREFIX`): the desktop
# entry and its icon are where desktops look, and the installed program plays a level
# headless from its own assets. The level it plays exists only in the installed copy, so a
# program that read the source tree's assets instead would fail.
#
#   tools/check_install.sh PREFIX
set -euo pipefail
prefix=$(cd "$1" && pwd)
fail() {
  echo "check_install: $*" >&2
  exit 1
}

for f in bin/hogwash share/applications/hogwash.desktop share/icons/hicolor/128x128/apps/hogwash.png \
  share/hogwash/assets/settings/build.json; do
  [[ -e $prefix/$f ]] || fail "$f is not installed"
done
desktop=$prefix/share/applications/hogwash.desktop
grep -qx 'Exec=hogwash' "$desktop" || fail "the desktop entry does not start hogwash"
grep -qx 'Icon=hogwash' "$desktop" || fail "the desktop entry does not name the hogwash icon"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop"; fi
[[ $(head -c 8 "$prefix/share/icons/hicolor/128x128/apps/hogwash.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
  fail "the icon is not a PNG"

assets=$prefix/share/hogwash/assets
cp "$assets/levels/main/level_01.json" "$assets/levels/installed_only.json"
data=$(mktemp -d)
trap 'rm -rf "$data" "$assets/levels/installed_only.json"' EXIT
out=$(cd / && env -u HOGWASH_ASSETS_DIR "$prefix/bin/hogwash" --headless --autoplay --seed 1 --ads consent=2 \
  --levels 1 --seconds 600 --data-dir "$data" --debug-level levels/installed_only.json 2>&1) ||
  fail "the installed game failed: $out"
grep -q '^level name=.* result=win ' <<<"$out" || fail "the installed game did not win a level: $out"
echo "check_install: the installed game plays from $prefix"
