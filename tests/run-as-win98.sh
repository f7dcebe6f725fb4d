#!/usr/bin/env bash
# Runs a test program as a Windows 98 process: Wine's version setting is per executable name, so
# the program is copied under a name of its own that Wine is told to treat as Windows 98.
set -euo pipefail
exe=${1:?usage: run-as-win98.sh EXE [ARGS...]}
shift
copy="${exe%.exe}98.exe"
cp -f "$exe" "$copy"
name=$(basename "$copy")
wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$name" /v Version /d win98 /f >/dev/null 2>&1
exec wine "$copy" "$@"
