#!/usr/bin/env bash
# Builds treelist_bench (RelWithDebInfo, in build-bench/ unless BUILD_DIR says otherwise) and runs the
# tree-list benchmark under a virtual X display: 10,000 and 100,000 rows beside the toolkit's own tree.
# Arguments go to the program, e.g. "bash bench/treelist_bench.sh --sizes 1000,10000,100000 --runs 3".
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench}
export LC_ALL=C.UTF-8
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$BUILD_DIR" --target treelist_bench
xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD_DIR/bin/treelist_bench" "$@"
