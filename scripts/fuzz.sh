#!/usr/bin/env bash
# Configures and builds the libFuzzer targets with clang (into build-fuzz/ unless BUILD_DIR says
# otherwise), runs the byte readers' hardening tests under the sanitizers, and runs every target for
# SECONDS each (default 300) on its seed corpus. Fails on any
# crash, leak, time-out, out-of-memory or sanitizer report; the input that failed is kept in
# <build>/fuzz/artifacts/<target>/ and its log in <build>/fuzz/logs/<target>.log.
# Usage: scripts/fuzz.sh [SECONDS]    FUZZ_TARGETS="a b" limits the run to those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-300}
if ! [[ $SECONDS_EACH =~ ^[0-9]+$ ]] || [ "$SECONDS_EACH" -lt 1 ]; then
    echo "usage: scripts/fuzz.sh [SECONDS]" >&2
    exit 2
fi
BUILD_DIR=${BUILD_DIR:-build-fuzz}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DKORVEL_FUZZ=ON >/dev/null
# The fuzz targets, and the hardening tests of the same byte readers: this build compiles everything
# with the sanitizers, so the tests' malformed and mutated blocks run under them too.
SANITIZED_TESTS=(test_clipboard test_condition_archive_malformed test_textfilter)
cmake --build "$BUILD_DIR" --target fuzz_all "${SANITIZED_TESTS[@]}" --parallel "$(nproc)"

FUZZ_DIR=$BUILD_DIR/fuzz
LIST=$FUZZ_DIR/fuzz_targets.txt
[ -s "$LIST" ] || { echo "fuzz.sh: no fuzz targets listed in $LIST" >&2; exit 1; }

export LC_ALL=C.UTF-8
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
failed=()
for test in "${SANITIZED_TESTS[@]}"; do
    log=$FUZZ_DIR/logs/$test.log
    mkdir -p "$(dirname "$log")"
    echo "== $test (sanitized)"
    if ! "$BUILD_DIR/tests/$test" --gtest_brief=1 >"$log" 2>&1 || grep -qE 'ERROR: |runtime error: ' "$log"; then
        echo "== $test FAILED; log: $log"
        grep -E 'ERROR: |runtime error: |FAILED' "$log" | head -n 20 || true
        status=1
        failed+=("$test")
    fi
done
while read -r name seeds dict; do
    [ -n "$name" ] || continue
    if [ -n "${FUZZ_TARGETS:-}" ] && ! [[ " $FUZZ_TARGETS " == *" $name "* ]]; then
        continue
    fi
    # New inputs go to the working corpus in the build folder, never into the seeds in git.
    work=$FUZZ_DIR/corpus/$name
    artifacts=$FUZZ_DIR/artifacts/$name
    log=$FUZZ_DIR/logs/$name.log
    mkdir -p "$work" "$artifacts" "$(dirname "$log")"
    echo "== $name: ${SECONDS_EACH}s"
    options=()
    if [ -n "${dict:-}" ] && [ "$dict" != "-" ]; then
        options+=(-dict="$dict")
    fi
    rc=0
    "$FUZZ_DIR/$name" "${options[@]}" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$seeds" </dev/null >"$log" 2>&1 || rc=$?
    # A sanitizer that reports without stopping the run still fails it.
    if [ $rc -ne 0 ] || grep -qE '^(==[0-9]+==)?ERROR: |runtime error: |^SUMMARY: ' "$log"; then
        echo "== $name FAILED (exit $rc); log: $log"
        grep -E 'ERROR: |runtime error: |^SUMMARY: |Test unit written to' "$log" | head -n 20 || true
        status=1
        failed+=("$name")
    else
        grep -E '^stat::number_of_executed_units|^Done [0-9]+ runs' "$log" | tail -n 1 || true
    fi
done <"$LIST"

if [ $status -ne 0 ]; then
    echo "fuzz.sh: failed: ${failed[*]}" >&2
fi
exit $status
