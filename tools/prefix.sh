#!/usr/bin/env bash
# Makes a private Wine prefix when it is missing. Usage: tools/prefix.sh DIR win32|win64
set -euo pipefail
dir=${1:?usage: tools/prefix.sh DIR win32|win64}
arch=${2:-win32}
export WINEDEBUG=-all WINEPREFIX=$dir
if [ ! -f "$dir/system.reg" ]; then
  mkdir -p "$(dirname "$dir")"
  echo "prefix: creating the $arch Wine prefix $dir (about half a minute)" >&2
  # No Mono or Gecko installer dialogs: the tools never need them.
  WINEARCH=$arch WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" wineboot -i >/dev/null 2>&1
  wineserver -w
fi
# Wine's menu builder copies every shortcut a program makes in the prefix's start menu into the
# host's menus below HOME; the tests and the demo make such shortcuts by the dozen. Switched off
# in the prefix itself, so that it holds for every program started there.
if ! grep -qs '^"winemenubuilder.exe"=""' "$dir/user.reg"; then
  wine reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d "" /f >/dev/null 2>&1
  wineserver -w
fi
# Wine links the user's shell folders (Desktop, Documents, ...) to the host's home folder when the
# home has none of its own. The tool searches the desktop for shortcuts, so a prefix keeps real
# folders of its own there: nothing outside the prefix is ever searched or changed.
for link in "$dir"/drive_c/users/*/*; do
  if [ -L "$link" ]; then
    rm -f "$link"
    mkdir -p "$link"
  fi
done
