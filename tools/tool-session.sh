# Sourced: the real program in a scratch Wine prefix, beside the sample config.xml, with a demo
# installation of Corvantis to remove, started and driven from outside as a user would.
# Needs: root (the source tree), build (the build folder); sets WINEPREFIX and the tool's folder.

tool_title="Corvantis Uninstall Tool"
tool_reboot_title="Reboot nedeed"

# session_prepare PREFIX win32|win64: a clean session in the prefix (what an earlier run left
# for the restart goes first, and so do the vendor's folders and keys a build from before
# if_empty left behind), the tool's folder and the demo installer's folder.
session_prepare() {
  local prefix=$1 arch=$2 view
  "$root/tools/prefix.sh" "$prefix" "$arch"
  # Wine's menu builder would copy the demo's shortcuts onto the host's desktop and menus.
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
  wineserver -k 2>/dev/null || true
  wine wineboot -r >/dev/null 2>&1 || true
  rm -rf "$prefix"/drive_c/Program\ Files*/Corvantis "$prefix"/drive_c/Program\ Files*/Common\ Files/Corvantis
  for view in 32 64; do
    wine reg delete 'HKLM\Software\Corvantis' /reg:$view /f </dev/null >/dev/null 2>&1 || true
  done
  wine reg delete 'HKCU\Software\Corvantis' /f </dev/null >/dev/null 2>&1 || true
  wineserver -w
  # Without a window manager Wine waits two seconds for every managed window it hides.
  wine reg add 'HKCU\Software\Wine\AppDefaults\UninstallTool.exe\X11 Driver' /v Managed /d N /f >/dev/null
  tool_dir="$prefix/drive_c/Corvantis Uninstall"
  installer_dir="$prefix/drive_c/Corvantis Demo Installer"
  rm -rf "$tool_dir" "$installer_dir"
  mkdir -p "$tool_dir" "$installer_dir"
  cp "$build/bin/UninstallTool.exe" "$root/config.xml" "$tool_dir/"
  # The product's own unregistering tool, which the script runs from the tool's folder.
  cp "$build/tests/bin/ExecToolProbe.exe" "$tool_dir/CvUnregister.exe"
  export EXEC_TOOL_PROBE_RECORD='C:\Corvantis Uninstall\CvUnregister.txt'
  for program in DemoInstall.exe SleepyProcess.exe ListRows.exe; do
    cp "$build/tests/bin/$program" "$installer_dir/"
  done
  wineserver -w
}

# session_install [--hold]: the demo installation. Its output goes to a file: the product's
# program it starts would hold a pipe open. With --hold the installer stays and keeps one file
# of Corvantis 9 open (holder_pid) until session_release.
session_install() {
  local out="$installer_dir/install.txt"
  rm -f "$out"
  if [ "${1:-}" = --hold ]; then
    wine "C:\\Corvantis Demo Installer\\DemoInstall.exe" --hold >"$out" </dev/null &
    holder_pid=$!
    for _ in $(seq 300); do
      grep -q '^Holding' "$out" 2>/dev/null && break
      kill -0 "$holder_pid" 2>/dev/null || break
      sleep 0.1
    done
    grep -q '^Holding' "$out" || { echo "the demo installer did not hold its file" >&2; return 1; }
  else
    wine "C:\\Corvantis Demo Installer\\DemoInstall.exe" >"$out" </dev/null
  fi
  tr -d '\r' <"$out"
}

session_release() {
  [ -n "${holder_pid:-}" ] || return 0
  kill "$holder_pid" 2>/dev/null || true
  wait "$holder_pid" 2>/dev/null || true
  holder_pid=
}

# Starts the tool from its folder; tool_pid is the Wine loader's process.
session_start() {
  (cd "$tool_dir" && exec wine "C:\\Corvantis Uninstall\\UninstallTool.exe") &
  tool_pid=$!
}

# session_window TITLE [SECONDS]: prints the X window of that title once it is there.
session_window() {
  local title=$1 seconds=${2:-30} id
  for _ in $(seq $((seconds * 10))); do
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "no window \"$title\" within $seconds s" >&2
  return 1
}

# session_enter WINDOW: Enter on the window, which presses its default button.
session_enter() {
  xdotool windowfocus --sync "$1" key Return
}

# session_answer WINDOW TITLE: Enter on a message box until it goes. On a loaded machine a box
# can be mapped before it takes keys, and an Enter it never saw would leave it waiting for ever.
session_answer() {
  local window=$1 title=$2
  for _ in 1 2 3; do
    session_enter "$window" 2>/dev/null || true
    for _ in $(seq 50); do
      [ -z "$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null)" ] && return 0
      sleep 0.1
    done
  done
  echo "\"$title\" is still there after three presses of Enter" >&2
  return 1
}

# session_until_ended SECONDS: waits for the tool's process to end.
session_until_ended() {
  local seconds=$1
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$tool_pid" 2>/dev/null || { wait "$tool_pid" || true; return 0; }
    sleep 0.1
  done
  echo "the tool still runs after $seconds s" >&2
  return 1
}

session_rows() {
  local out="$installer_dir/rows.txt"
  wine "C:\\Corvantis Demo Installer\\ListRows.exe" "$tool_title" >"$out" </dev/null
  tr -d '\r' <"$out"
}

session_shot() {
  import -window root "$1"
}

# session_painted WINDOW [SECONDS]: waits until the window is painted: its status line holds its
# text and its pixels have stayed the same over half a second. A window is mapped before it
# paints, and the dialog paints its logo, its rows and its footer one after the other.
session_painted() {
  local window=$1 seconds=${2:-30} status= last= same=0 now
  for _ in $(seq $((seconds * 10))); do
    if [ -z "$status" ]; then
      status=$(session_rows 2>/dev/null | sed -n 's/^status: //p' || true)
    else
      now=$(import -window "$window" rgb:- 2>/dev/null | md5sum) || now=
      if [ -n "$now" ] && [ "$now" = "$last" ]; then
        same=$((same + 1))
        [ $same -ge 5 ] && return 0
      else
        same=0 last=$now
      fi
    fi
    sleep 0.1
  done
  echo "the window was not painted within $seconds s" >&2
  return 1
}

# What the prefix holds, one sorted line per file or folder of drive C (except the tool's and
# the installer's folders and Wine's temporary files) and per registry key and value (each
# value line names its key; a value Wine wraps over several lines is joined into one). Left out
# as Wine's own bookkeeping: key times, the console settings a console program leaves, the
# driver date and device class names each session start rewrites, and the link value Wine at
# times leaves in the display adapter's class key when two programs of a new prefix set up the
# display at once (a later session start drops it).
session_snapshot() {
  wineserver -w
  (cd "$WINEPREFIX/drive_c" && find . \( -path './Corvantis Uninstall' -o -path './Corvantis Demo Installer' \
      -o -path './windows/temp' -o -path './users/*/AppData/Local/Temp' -o -path './users/*/Temp' \) -prune \
      -o -print) | LC_ALL=C sort
  for hive in system.reg user.reg userdef.reg; do
    [ -f "$WINEPREFIX/$hive" ] || continue
    awk -v hive="$hive" '
      /^\[/ { key = $0; sub(/\] [0-9]+$/, "]", key); print hive " " key; next }
      /^#/ || /^$/ { next }
      { line = $0; if (value != "") sub(/^ +/, "", line); value = value line }
      /\\$/ { sub(/\\$/, "", value); next }
      { print hive " " key " " value; value = "" }' "$WINEPREFIX/$hive"
  done | grep -v -e '^user\.reg \[Console\]' -e '"DriverDateData"=' \
      -e '^system\.reg \[System\\\\CurrentControlSet\\\\Control\\\\Class\\\\[^]]*\] @=' \
      -e '^system\.reg \[System\\\\CurrentControlSet\\\\Control\\\\Class\\\\[^]]*\] "SymbolicLinkValue"=' |
    LC_ALL=C sort
} 2>/dev/null
