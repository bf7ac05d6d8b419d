#!/usr/bin/env bash
# Builds the Debian package vevozi_<version>_amd64.deb with CPack from the normal build (build/,
# configured if it is not there yet), and the Windows zip vevozi-read_<version>_windows-x64.zip
# (vevozi-read.exe cross-built with mingw-w64 in build-win/, its licence and a short read-me),
# and puts both in OUTPUT_DIR, by default the current folder.
# Install the package with: sudo apt install ./vevozi_*.deb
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

# Windows: the reader alone, with what a technician needs beside it.
win_build=${VEVOZI_WIN_BUILD_DIR:-build-win}
[ -f "$win_build/CMakeCache.txt" ] ||
  cmake -S . -B "$win_build" -G Ninja --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$win_build" -j "$(nproc)" --target vevozi-read
version=$(sed -n 's/.*VevoziVersion = "\(.*\)".*/\1/p' "$win_build/generated/Version.h")
zip_dir="$work/vevozi-read"
mkdir -p "$zip_dir"
cp "$win_build/tools/vevozi-read.exe" "$zip_dir/"
cp LICENSE "$zip_dir/LICENSE.txt"
cp packaging/windows/README.txt "$zip_dir/README.txt"
zip_name="vevozi-read_${version}_windows-x64.zip"
rm -f "$out/$zip_name"
(cd "$work" && zip -q -r -X "$out/$zip_name" vevozi-read)
echo "package: $out/$zip_name"
