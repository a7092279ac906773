#!/usr/bin/env bash
# Installs what is needed, builds Tembra and its tests, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

export OMP_THREAD_LIMIT=1
jobs=$(env -u OMP_THREAD_LIMIT -u OMP_NUM_THREADS nproc)   # nproc obeys the OpenMP limits

echo "== build"
bash scripts/build.sh build

echo "== tests"
bash scripts/with-display.sh ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

echo "== sanitizer build of the console tests (the search tests included, in their namespaces) and of the window's teardown"
TEMBRA_TARGETS="tembra_console_tests tembra_console_search_tests tembra_window_teardown_tests" bash scripts/build.sh build-asan -DTEMBRA_SANITIZE=ON -DTEMBRA_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300 -L 'console|window-teardown'

echo "== fuzzing the console reply decoder (clang, libFuzzer, about a minute)"
CC=clang CXX=clang++ TEMBRA_TARGETS=tembra_reply_fuzzer bash scripts/build.sh build-fuzz \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTEMBRA_FUZZ=ON -DTEMBRA_SANITIZE=ON -DTEMBRA_BUILD_BENCH=OFF
# New inputs go to a corpus of the build's own; the committed seeds are only read.
rm -rf build-fuzz/corpus build-fuzz/artifacts && mkdir -p build-fuzz/corpus build-fuzz/artifacts
# Its progress lines go to a log; the end of it is shown either way.
if build-fuzz/tests/console/tembra_reply_fuzzer -max_total_time=60 -print_final_stats=1 \
     -artifact_prefix=build-fuzz/artifacts/ build-fuzz/corpus tests/console/fuzz-corpus tests/console/fuzz-sequences \
     > build-fuzz/fuzz.log 2>&1; then
  tail -n 12 build-fuzz/fuzz.log
else
  tail -n 80 build-fuzz/fuzz.log
  exit 1
fi

echo "== fuzzing the picture loading (clang, libFuzzer, about a minute)"
CC=clang CXX=clang++ TEMBRA_TARGETS=tembra_image_fuzzer bash scripts/build.sh build-fuzz \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTEMBRA_FUZZ=ON -DTEMBRA_SANITIZE=ON -DTEMBRA_BUILD_BENCH=OFF
rm -rf build-fuzz/image-corpus build-fuzz/image-artifacts && mkdir -p build-fuzz/image-corpus build-fuzz/image-artifacts
if build-fuzz/tests/lv1/tembra_image_fuzzer -max_total_time=60 -print_final_stats=1 \
     -artifact_prefix=build-fuzz/image-artifacts/ build-fuzz/image-corpus tests/lv1/fuzz-corpus \
     > build-fuzz/image-fuzz.log 2>&1; then
  tail -n 12 build-fuzz/image-fuzz.log
else
  tail -n 80 build-fuzz/image-fuzz.log
  exit 1
fi

echo "== windows: cross-build and tests under wine"
bash scripts/test-windows.sh
