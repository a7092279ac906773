#!/usr/bin/env bash
# Installs what is needed, builds Tembra and its tests, and runs every test: scripts/test.sh
#
# Three lines of stages run side by side after the setup, each in a build folder of its own,
# all through one compiler cache:
#   linux      build/       the program, the tests and the benchmarks; every test under Xvfb
#   sanitizer  build-asan/  clang with AddressSanitizer and UndefinedBehaviorSanitizer: the
#                           suites of sanitizer_targets, then each fuzzer of fuzzers
#   windows    build-win/   Tembra.exe and the suites for Windows, run under Wine
# The linux line writes here as it goes; the other two write to build-logs/, shown at the end.
# Every stage runs even when another failed (a stage whose build failed is not run); the end
# lists each stage with its result and time, and the exit status is 1 when any failed.
set -uo pipefail
cd "$(dirname "$0")/.."

# The test suites built with the sanitizers; every test case of them runs.
sanitizer_targets=(
  tembra_console_tests
  tembra_console_search_tests
  tembra_window_teardown_tests
  tembra_lv1_watcher_tests
  tembra_lv1_watcher_run_tests
)
# The fuzzers (tembra_add_fuzzer in tests/): name, folders of seeds (only read; several joined
# by commas), seconds.
fuzzers=(
  "tembra_reply_fuzzer tests/console/fuzz-corpus,tests/console/fuzz-sequences 60"
  "tembra_image_fuzzer tests/lv1/fuzz-corpus 60"
)

unset TEMBRA_TARGETS                                        # every line names its own
export OMP_THREAD_LIMIT=1                                   # Tesseract, one thread per test
jobs=$(env -u OMP_THREAD_LIMIT -u OMP_NUM_THREADS nproc)   # nproc obeys the OpenMP limits
ctest_options=(--output-on-failure -j "$jobs" --timeout 300)

logs=build-logs
rm -rf "$logs"
mkdir -p "$logs"

# stage ID NAME COMMAND...: runs one stage, its output to $logs/ID.log and (unless quiet=1) to
# this script's output, its result and time to $logs/ID.result. True when it passed.
quiet=0
stage() {
  local id=$1 name=$2 start=$SECONDS status result
  shift 2
  [ "$quiet" = 1 ] || echo "== $name"
  if [ "$quiet" = 1 ]; then
    "$@" > "$logs/$id.log" 2>&1
    status=$?
  else
    "$@" 2>&1 | tee "$logs/$id.log"
    status=${PIPESTATUS[0]}
  fi
  result=passed
  [ "$status" -eq 0 ] || result=FAILED
  printf '%s\t%s\t%s\n' "$name" "$result" "$((SECONDS - start))" > "$logs/$id.result"
  return "$status"
}

# not_run ID NAME: a stage left out because what it needs failed.
not_run() {
  echo "== $2: not run"
  printf '%s\t%s\t%s\n' "$2" "not run" 0 > "$logs/$1.result"
}

# fuzz NAME SEEDS SECONDS: one fuzzer of the sanitizer build. New inputs go to a corpus of the
# build's own (build-asan/fuzz/NAME/corpus), a crash input to build-asan/fuzz/NAME/artifacts/.
# Its progress goes to a log; the end of it is shown either way.
fuzz() {
  local name=$1 seconds=$3 work=build-asan/fuzz/$1 seeds
  IFS=, read -r -a seeds <<< "$2"
  rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts"
  if "build-asan/fuzzers/$name" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="$work/artifacts/" "$work/corpus" "${seeds[@]}" > "$work/fuzz.log" 2>&1; then
    tail -n 12 "$work/fuzz.log"
  else
    tail -n 80 "$work/fuzz.log"
    return 1
  fi
}

linux_line() {
  if stage 10 "linux: build" bash scripts/build.sh build -DTEMBRA_BUILD_TESTS=ON -DTEMBRA_BUILD_BENCH=ON; then
    stage 11 "linux: tests under Xvfb" bash scripts/with-display.sh ctest --test-dir build "${ctest_options[@]}"
  else
    not_run 11 "linux: tests under Xvfb"
  fi
}

sanitizer_line() {
  local targets=("${sanitizer_targets[@]}") f name seeds seconds i id
  for f in "${fuzzers[@]}"; do
    read -r name _ <<< "$f"
    targets+=("$name")
  done
  if ! CC=clang CXX=clang++ TEMBRA_TARGETS="${targets[*]}" stage 20 "sanitizer: build (clang)" \
         bash scripts/build.sh build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
           -DTEMBRA_SANITIZE=ON -DTEMBRA_FUZZ=ON -DTEMBRA_BUILD_BENCH=OFF; then
    not_run 21 "sanitizer: tests"
    i=0
    for f in "${fuzzers[@]}"; do
      read -r name _ <<< "$f"
      i=$((i + 1))
      not_run "$(printf '2f%02d' "$i")" "sanitizer: fuzz $name"
    done
    return
  fi

  # Only the suites built here have test cases; the others are placeholders (NAME_NOT_BUILT).
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    stage 21 "sanitizer: tests" ctest --test-dir build-asan "${ctest_options[@]}" -E '_NOT_BUILT$'

  # The fuzzers side by side, each on one core.
  i=0
  for f in "${fuzzers[@]}"; do
    read -r name seeds seconds <<< "$f"
    i=$((i + 1))   # not inside $(...), whose subshell would keep the count to itself
    id=$(printf '2f%02d' "$i")
    quiet=1 stage "$id" "sanitizer: fuzz $name ($seconds s)" fuzz "$name" "$seeds" "$seconds" &
  done
  wait
  i=0
  for f in "${fuzzers[@]}"; do
    read -r name _ <<< "$f"
    i=$((i + 1))
    echo "== sanitizer: fuzz $name"
    cat "$logs/$(printf '2f%02d' "$i").log"
  done
}

windows_line() {
  stage 30 "windows: cross-build and tests under Wine" bash scripts/test-windows.sh
}

# show_stages PREFIX: what the stages whose ids begin with PREFIX did: a passed one by the end
# of its output (from ctest's count on), a failed one whole; ninja's progress lines left out.
show_stages() {
  local result id name outcome seconds
  for result in "$logs/$1"*.result; do
    id=$(basename "$result" .result)
    IFS=$'\t' read -r name outcome seconds < "$result"
    echo "== $name: $outcome"
    [ -f "$logs/$id.log" ] || continue
    if [ "$outcome" != passed ]; then
      grep -v -E '^\[[0-9]+/[0-9]+\] ' "$logs/$id.log"
    elif grep -q -E '[0-9]+% tests passed, ' "$logs/$id.log"; then
      sed -n -E '/[0-9]+% tests passed, /,$p' "$logs/$id.log"
    else
      grep -v -E '^\[[0-9]+/[0-9]+\] ' "$logs/$id.log" | tail -n 12
    fi
  done
}

start=$SECONDS
stage 00 "setup" bash scripts/setup.sh test

# The two background lines write only to their logs, and give way to the foreground, whose
# tests include timing.
(renice -n 10 -p "$BASHPID" > /dev/null; sanitizer_line) > "$logs/sanitizer.log" 2>&1 &
sanitizer=$!
(renice -n 10 -p "$BASHPID" > /dev/null; windows_line) > "$logs/windows.log" 2>&1 &
windows=$!
echo "== in the background: the sanitizer line ($logs/sanitizer.log), the windows line ($logs/windows.log)"

linux_line

echo "== waiting for the sanitizer and windows lines"
wait "$sanitizer" "$windows"
echo
echo "==== sanitizer line"
show_stages 2
echo
echo "==== windows line"
show_stages 3

echo
echo "==== summary ($(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s)"
passed=0
failed=0
for result in "$logs"/*.result; do
  id=$(basename "$result" .result)
  IFS=$'\t' read -r name outcome seconds < "$result"
  # ctest's count, reworded so that it is not read twice.
  counts=$(grep -h -o -E '[0-9]+ tests? failed out of [0-9]+' "$logs/$id.log" 2>/dev/null | tail -n 1 |
           sed -E 's/([0-9]+) tests? failed out of ([0-9]+)/\2 tests, \1 failed/')
  printf '%-48s %-8s %3d:%02d  %s\n' "$name" "$outcome" $((seconds / 60)) $((seconds % 60)) "$counts"
  if [ "$outcome" = passed ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
