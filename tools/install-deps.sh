#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need (clang and its
# sanitizer and fuzzer runtime serve only the fuzz targets).
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache python3
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libgl1-mesa-dri libegl1 libegl-mesa0
  libbullet-dev librecast-dev libtbb-dev nlohmann-json3-dev libglm-dev libstb-dev
  libfreetype-dev libimgui-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-quicksand fonts-dejavu-core
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null && sudo="sudo" || { echo "need root to install: ${missing[*]}" >&2; exit 1; }
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
