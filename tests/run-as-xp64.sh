#!/usr/bin/env bash
# Runs a test program as a Windows XP x64 process (run it in a 64-bit prefix): the version is set
# per executable name, so the program is copied under a name of its own first. XP x64 is the
# 64-bit Windows without the Sysnative alias.
set -euo pipefail
exe=${1:?usage: run-as-xp64.sh EXE [ARGS...]}
shift
copy="${exe%.exe}xp64.exe"
cp -f "$exe" "$copy"
name=$(basename "$copy")
wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$name" /v Version /d winxp64 /f >/dev/null 2>&1
exec wine "$copy" "$@"
