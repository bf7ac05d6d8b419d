#!/usr/bin/env bash
# Makes docs/screenshot.png, the main window measuring the simulated module, and
# docs/trend-and-monitor.png, the main window with the Trend and the Bus Monitor beside it after
# two and a half minutes of measuring (the trend showing the last minute), and
# docs/trend-and-monitor-dark.png, the same under a dark desktop palette, under Xvfb.
# Takes about three minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target vevozi-sim vevozi-screenshot

work=$(mktemp -d)
build/tools/vevozi-sim --link "$work/COM1" --pace >/dev/null &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -e "$work/COM1" ] && break; sleep 0.1; done

mkdir -p docs
VEVOZI_COM1="$work/COM1" xvfb-run -a -s "-screen 0 1920x1080x24" \
  build/tools/vevozi-screenshot docs/screenshot.png "${VEVOZI_SCREENSHOT_SECONDS:-150}" docs/trend-and-monitor.png \
  docs/trend-and-monitor-dark.png
echo "screenshots: docs/screenshot.png docs/trend-and-monitor.png docs/trend-and-monitor-dark.png"
