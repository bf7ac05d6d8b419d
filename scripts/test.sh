#!/usr/bin/env bash
# Builds vevozi and runs every test: the reply-path fuzzer for a minute, the worker tests under
# ThreadSanitizer, the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer, and the
# whole suite in a normal build, which also installs it into a temporary folder and builds and
# checks the Debian package (its CTest summary is the last line). Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
fuzz_seconds=${VEVOZI_FUZZ_SECONDS:-60}

configure_build() {
  local dir=$1; shift
  local targets=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$dir" -j "$jobs" ${targets:+--target $targets}
}

echo "== fuzzing the reply path for ${fuzz_seconds} s (libFuzzer, ASan, UBSan)"
configure_build build-fuzz fuzz_reply -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DVEVOZI_FUZZ=ON -DVEVOZI_SANITIZE=ON -DBUILD_TESTING=OFF -DVEVOZI_WERROR=ON
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
if ! build-fuzz/tests/fuzz/fuzz_reply -max_total_time="$fuzz_seconds" -max_len=128 \
       "$work/corpus" tests/fuzz/corpus >"$work/log" 2>&1; then
  tail -n 40 "$work/log"
  exit 1
fi
grep -E '^Done' "$work/log"

echo "== every test whose code runs threads (label \"threads\") under ThreadSanitizer"
configure_build build-tsan "platform_tests transport_tests modbus_tests core_logic_tests core_flow_tests mqtt_tests outputs_tests tools_tests" \
  -DCMAKE_BUILD_TYPE=Debug -DVEVOZI_TSAN=ON -DVEVOZI_WERROR=ON
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j "$jobs" --output-on-failure -L threads

echo "== every test under AddressSanitizer and UndefinedBehaviorSanitizer"
configure_build build-asan "" -DCMAKE_BUILD_TYPE=Debug -DVEVOZI_SANITIZE=ON -DVEVOZI_WERROR=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure

echo "== every test"
configure_build build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEVOZI_WERROR=ON
ctest --test-dir build -j "$jobs" --output-on-failure
