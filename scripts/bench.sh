#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench) and runs them: one measurement exchange, ours
# against libmodbus, and the measuring of the real window against the module at line speed.
# Not part of the tests or CI. Usage: scripts/bench.sh [SECONDS]  (measuring time, default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

seconds=${1:-60}
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEVOZI_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)" --target bench_modbus bench_measuring

status=0
echo "== one measurement exchange, ours against libmodbus"
build-bench/bench/bench_modbus || status=1
echo
echo "== measuring for $seconds s"
build-bench/bench/bench_measuring --seconds "$seconds" || status=1
exit $status
