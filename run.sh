#!/usr/bin/env bash
# Sets up whatever is missing, builds the program and runs it under Wine.
set -euo pipefail
cd "$(dirname "$0")"
expat=$(tools/setup.sh | tail -n 1)
tools/build.sh "$expat"
build=$(cd "${UNINSTALL_BUILD_DIR:-build}" && pwd)
tools/prefix.sh "$build/wine/demo" win32
WINEPREFIX="$build/wine/demo" WINEDEBUG=-all wine "$build/bin/UninstallTool.exe"
