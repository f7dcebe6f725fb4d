#!/usr/bin/env bash
# The uninstall shown without its window: a demo installation of Corvantis in a scratch Wine
# prefix, removed by the engine running the sample config.xml, row by row.
# Usage: tools/demo.sh BUILD_DIR   (built with tools/build.sh EXPAT --tests)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: tools/demo.sh BUILD_DIR}" && pwd)
prefix=$build/wine/demo
"$root/tools/prefix.sh" "$prefix" win32
export WINEPREFIX=$prefix WINEDEBUG=-all

# What an earlier demo left for the restart goes first, so this one starts from a clean system.
wine wineboot -r >/dev/null 2>&1 || true

# The tool's own folder: the script beside the program, as a user would copy them.
tool="$prefix/drive_c/Corvantis Uninstall"
mkdir -p "$tool"
cp "$root/config.xml" "$tool/config.xml"
for program in EngineDemo.exe SleepyProcess.exe ExecToolProbe.exe; do
  cp "$build/tests/bin/$program" "$tool/$program"
done
status=0
wine "C:\\Corvantis Uninstall\\EngineDemo.exe" | tr -d '\r' || status=$?
wineserver -w
exit $status
