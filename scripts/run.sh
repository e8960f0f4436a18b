#!/usr/bin/env bash
# Sets up, builds and starts the program. Arguments are passed to korvel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ -x "$BUILD_DIR/bin/korvel" ]; then
    exec "$BUILD_DIR/bin/korvel" "$@"
fi
echo "Built everything into $BUILD_DIR/. The program korvel does not start yet: its start-up is still to come."
