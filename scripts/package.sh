#!/usr/bin/env bash
# Builds the Debian package vevozi_<version>_amd64.deb with CPack from the normal build (build/,
# configured if it is not there yet) and puts it in OUTPUT_DIR, by default the current folder.
# Install it with: sudo apt install ./vevozi_*.deb
# Usage: scripts/package.sh [OUTPUT_DIR]    (VEVOZI_BUILD_DIR names another build folder)
set -euo pipefail
out=$(realpath "${1:-.}")
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${VEVOZI_BUILD_DIR:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ ! -f "$build/CPackConfig.cmake" ]; then
  echo "package: $build is a sanitizer build; the package comes from a normal one" >&2
  exit 1
fi
cmake --build "$build" -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
for deb in "$work"/*.deb; do
  mv "$deb" "$out/"
  echo "package: $out/$(basename "$deb")"
done
