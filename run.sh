#!/usr/bin/env bash
# Sets up whatever is missing, builds the program and shows the uninstall of a demo installation.
set -euo pipefail
cd "$(dirname "$0")"
expat=$(tools/setup.sh | tail -n 1)
tools/build.sh "$expat" --tests
build=$(cd "${UNINSTALL_BUILD_DIR:-build}" && pwd)
tools/demo.sh "$build"
