#!/usr/bin/env bash
# Sets up, builds and starts the program. Arguments are passed to korvel; without any it opens the help
# database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -x "$BUILD_DIR/bin/korvel" ]; then
    echo "run: the build made no $BUILD_DIR/bin/korvel" >&2
    exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: built $BUILD_DIR/bin/korvel, but there is no display to show it on (neither DISPLAY nor" >&2
    echo "     WAYLAND_DISPLAY is set). Run it from a desktop session, or under a virtual display:" >&2
    echo "     xvfb-run -a bash scripts/run.sh" >&2
    exit 2
fi
# Without arguments the window shows the help database beside the program, also on later runs (the
# program itself opens it only on a user's first run).
if [ $# -eq 0 ]; then
    set -- "$(cd "$BUILD_DIR/bin" && pwd)/help.kvd"
fi
exec "$BUILD_DIR/bin/korvel" "$@"
