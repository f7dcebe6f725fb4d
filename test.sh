#!/usr/bin/env bash
# Sets up whatever is missing, builds both trees and the native sanitizer build, and runs every
# test under Wine (in private prefixes inside the build folder) and natively.
set -euo pipefail
cd "$(dirname "$0")"
source tools/environment.sh
expat=$(tools/setup.sh | tail -n 1)
tools/build.sh "$expat" --tests --native
build=$(cd "${UNINSTALL_BUILD_DIR:-build}" && pwd)
tools/prefix.sh "$build/wine/win32" win32
tools/prefix.sh "$build/wine/win64" win64
tools/prefix.sh "$build/wine/windows" win32
source tools/display.sh
ctest --test-dir "$build/tests" --output-on-failure -j "$(nproc)" "$@"
