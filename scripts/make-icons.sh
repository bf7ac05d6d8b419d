#!/usr/bin/env bash
# Redraws the application icon at every size the desktop uses, and as SVG, from the one drawing
# in display/tools/MakeIcon.cpp. Run by hand when the icon changes. Usage: scripts/make-icons.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target vevozi_make_icon
draw=build/display/vevozi_make_icon

"$draw" app/resources/vevozi.png 128   # also the window's own icon, built into the program
for size in 16 32 48 64 256; do
  "$draw" "packaging/icons/vevozi-$size.png" "$size"
done
"$draw" packaging/icons/vevozi.svg
