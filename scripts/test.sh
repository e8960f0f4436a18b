#!/usr/bin/env bash
# Sets up, builds and runs every test: unit tests directly, GUI tests under a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
export LC_ALL=C.UTF-8
# The tests never read or change the user's settings, recovery marks, logs or caches: a run has its own.
KORVEL_TEST_HOME=$(mktemp -d)
trap 'rm -rf "$KORVEL_TEST_HOME"' EXIT
mkdir -p "$KORVEL_TEST_HOME/config" "$KORVEL_TEST_HOME/cache" "$KORVEL_TEST_HOME/data"
export XDG_CONFIG_HOME="$KORVEL_TEST_HOME/config" XDG_CACHE_HOME="$KORVEL_TEST_HOME/cache" \
    XDG_DATA_HOME="$KORVEL_TEST_HOME/data"
JOBS=$(nproc)
status=0
# Every reader of outside bytes under libFuzzer for a short fixed time; longer runs: scripts/fuzz.sh SECONDS.
# The fuzz build is a clang build of its own (FUZZ_BUILD_DIR, build-fuzz/ by default), never BUILD_DIR.
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz} bash scripts/fuzz.sh 20 || status=1
ctest --test-dir "$BUILD_DIR" -L unit --output-on-failure -j "$JOBS" || status=1
if ctest --test-dir "$BUILD_DIR" -L gui -N 2>/dev/null | grep -q "Total Tests: [1-9]"; then
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir "$BUILD_DIR" -L gui --output-on-failure -j 1 || status=1
fi
exit $status
