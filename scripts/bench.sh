#!/usr/bin/env bash
# Builds storix_bench (RelWithDebInfo, in build-bench/ unless BUILD_DIR says otherwise) and runs the
# back-end benchmarks: 1,000, 10,000 and 100,000 items and a 100 MB blob, then prints the table.
# Arguments go to the program, e.g. "bash scripts/bench.sh --sizes 1000,10000 --runs 3".
# The largest database takes a few minutes and about 1 GB of temporary disk space.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$BUILD_DIR" --target storix_bench
"$BUILD_DIR/bin/storix_bench" "$@"
