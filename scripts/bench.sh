#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench) and runs them: one measurement exchange, ours
# against libmodbus; the measuring of the real window against the module at line speed, alone
# and with the Trend and the Bus Monitor open over a day of readings; and the trend and monitor
# over a day of readings (memory, redraws, CPU).
# Not part of the tests or CI. Usage: scripts/bench.sh [SECONDS]  (measuring time, default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

seconds=${1:-60}
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEVOZI_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)" --target bench_modbus bench_measuring bench_trend

status=0
echo "== one measurement exchange, ours against libmodbus"
build-bench/bench/bench_modbus || status=1
echo
echo "== measuring for $seconds s"
build-bench/bench/bench_measuring --seconds "$seconds" || status=1
echo
echo "== measuring for $seconds s, the trend and the bus monitor open over a day of readings"
build-bench/bench/bench_measuring --seconds "$seconds" --with-windows || status=1
echo
echo "== the trend and the bus monitor over a day of readings"
build-bench/bench/bench_trend --live-seconds "$seconds" || status=1
exit $status
