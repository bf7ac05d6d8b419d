#!/usr/bin/env bash
# Builds vevozi and runs it. Without a module named, it starts the module simulator and lets
# COM1 reach it; with VEVOZI_COM<n> set to a real device (say VEVOZI_COM1=/dev/ttyUSB0), the
# program uses that device instead. Usage: scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target vevozi vevozi-sim vevozi-read

named=$(env | grep -c '^VEVOZI_COM[0-9]*=' || true)
if [ "$named" -eq 0 ]; then
  link="${XDG_RUNTIME_DIR:-/tmp}/vevozi-sim/COM1"
  build/tools/vevozi-sim --link "$link" --pace &
  sim=$!
  trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
  export VEVOZI_COM1="$link"
  echo "run: no module named; COM1 reaches the simulated module at $link"
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display; reading COM1 five times with the command-line reader instead"
  build/tools/vevozi-read --port 1 --interval 500 --count 5
else
  build/app/vevozi
fi
