#!/usr/bin/env bash
# Builds vevozi and runs every test: the whole suite under AddressSanitizer + UndefinedBehavior-
# Sanitizer (clang) with the reply-path fuzzer running beside it for a minute, the tests whose
# code runs threads under ThreadSanitizer, the Qt-free layers and vevozi-read.exe cross-built for
# Windows with mingw-w64 and their tests run under Wine (one Wine session in build-win/wineprefix),
# and the whole suite in a normal build, which also installs it into a temporary folder and
# builds and checks the Debian package (its CTest summary is the last line). Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
bash scripts/setup.sh

jobs=$(nproc)
# Most tests wait on a line, a broker or a server more than they compute: more of them run at
# once than there are cores (each timing test holds on a loaded machine).
test_jobs=$((jobs * 3))
export QT_QPA_PLATFORM=offscreen
fuzz_seconds=${VEVOZI_FUZZ_SECONDS:-60}

# A heading with the time so far.
phase() {
  echo "== $* (at $(( $(date +%s) - started )) s)"
}

configure_build() {
  local dir=$1; shift
  local targets=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$dir" -j "$jobs" ${targets:+--target $targets}
}

# Every test of the tree in $1, with further ctest options after it.
run_tests() {
  local dir=$1; shift
  ctest --test-dir "$dir" -j "$test_jobs" --output-on-failure "$@"
}

phase "every test under AddressSanitizer and UndefinedBehaviorSanitizer, the reply path fuzzed beside them"
# Line tables are all a sanitizer's report needs, and lld links the large test programs quickly.
configure_build build-asan "" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DVEVOZI_SANITIZE=ON \
  -DVEVOZI_FUZZ=ON -DVEVOZI_WERROR=ON -DCMAKE_CXX_FLAGS_DEBUG="-O0 -gline-tables-only" \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
work=$(mktemp -d)
fuzzer=""
normal=""
cleanup() {
  if [ -n "$fuzzer" ]; then kill "$fuzzer" 2>/dev/null || true; fi
  if [ -n "$normal" ]; then kill "$normal" 2>/dev/null || true; fi
  # A run cut short leaves the Wine session up: its server ends this prefix's processes alone.
  if [ -d build-win/wineprefix ]; then tests/wine/wine-session.sh stop "$PWD/build-win/wineprefix" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/corpus"
build-asan/tests/fuzz/fuzz_reply -max_total_time="$fuzz_seconds" -max_len=128 "$work/corpus" tests/fuzz/corpus \
  >"$work/fuzz.log" 2>&1 &
fuzzer=$!
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
if ! wait "$fuzzer"; then
  fuzzer=""
  tail -n 40 "$work/fuzz.log"
  exit 1
fi
fuzzer=""
grep -E '^Done' "$work/fuzz.log"

phase "every test whose code runs threads (label \"threads\") under ThreadSanitizer"
configure_build build-tsan "platform_tests transport_tests modbus_tests core_logic_tests core_flow_tests mqtt_tests outputs_tests tools_tests reader_monitoring_tests" \
  -DCMAKE_BUILD_TYPE=Debug -DVEVOZI_TSAN=ON -DVEVOZI_WERROR=ON -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1"
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan-suppressions.txt" run_tests build-tsan -L threads

phase "every test: the build"
configure_build build "" -DCMAKE_BUILD_TYPE=Release -DVEVOZI_WERROR=ON

phase "Windows: the Qt-free layers and vevozi-read.exe cross-built with mingw-w64, their tests under Wine"
# The tests' Linux side (the far end of a COM port, the simulator, the reader's end-to-end tests).
cmake --build build -j "$jobs" --target wine_linux_side
configure_build build-win "" --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Debug -DVEVOZI_WERROR=ON \
  -DVEVOZI_LINUX_BUILD="$PWD/build"
# The normal tree's tests run beside Wine's; their report comes last.
run_tests build >"$work/tests.log" 2>&1 &
normal=$!
run_tests build-win
normal_status=0
wait "$normal" || normal_status=$?
normal=""

phase "every test"
cat "$work/tests.log"
echo "== the test command took $(( $(date +%s) - started )) s"
exit "$normal_status"
