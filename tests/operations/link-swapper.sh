#!/usr/bin/env bash
# Runs a test program in a prefix of its own that reaches nothing of the host (no drive but C:,
# no serial or parallel ports), while a loop on the host side carries out the swaps the program
# asks for: a folder renamed and a host symbolic link (a junction, as Wine shows it) put in its
# place, from outside the program, as another user's process would make it.
# Usage: link-swapper.sh PREFIX win32|win64 EXE [ARGS...]
set -euo pipefail
prefix=${1:?usage: link-swapper.sh PREFIX win32|win64 EXE [ARGS...]}
arch=$2 exe=$3
shift 3
"$(dirname "$0")/../../tools/prefix.sh" "$prefix" "$arch"
export WINEPREFIX=$prefix
{
  printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n'
  for kind in COM LPT; do
    for n in 1 2 3 4 5 6 7 8 9; do printf '"%s%s"=""\n' "$kind" "$n"; done
  done
} > "$prefix/drive_c/no-ports.reg"
wine regedit /s 'C:\no-ports.reg' >/dev/null 2>&1
find "$prefix/dosdevices" -mindepth 1 -maxdepth 1 ! -name c: -exec rm -f {} +

swap=$prefix/drive_c/link-swap
rm -rf "$swap"
mkdir -p "$swap"
host() { printf '%s\n' "$1" | sed 's#^[Cc]:##; s#\\#/#g; s#^#'"$prefix"'/drive_c#'; }
(
  while [ ! -e "$swap/stop" ]; do
    if [ -e "$swap/request" ]; then
      { read -r folder; read -r target; } < "$swap/request"
      folder=$(host "${folder%$'\r'}") target=${target%$'\r'}
      rm -f "$swap/request"
      # No target: the link goes again, so that the test's clean-up never meets it.
      if [ -z "$target" ]; then
        [ -L "$folder" ] && rm -f "$folder" && touch "$swap/done"
      elif mv "$folder" "$folder.old" && ln -s "$(host "$target")" "$folder"; then
        touch "$swap/done"
      fi
    fi
    sleep 0.002
  done
) &
loop=$!
set +e
wine "$exe" "$@"
rc=$?
touch "$swap/stop"
wait "$loop"
exit $rc
