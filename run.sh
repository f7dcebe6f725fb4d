#!/usr/bin/env bash
# Sets up whatever is missing, builds the program and shows it removing a demo installation of
# Corvantis in a scratch Wine prefix. With a display you use the window yourself; without one
# it runs on a private display, presses "&Uninstall" and "&Reboot" itself, saves screenshots in
# the build folder and prints the rows and what is left after the restart.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
source tools/environment.sh
expat=$(tools/setup.sh | tail -n 1)
tools/build.sh "$expat" --tests
build=$(cd "${UNINSTALL_BUILD_DIR:-build}" && pwd)
source tools/tool-session.sh

interactive=0
if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  interactive=1
else
  source tools/display.sh
fi

session_prepare "$build/wine/demo" win32
before=$(mktemp) after=$(mktemp)
trap 'session_release; rm -f "$before" "$after"' EXIT
session_snapshot >"$before"
echo "== The demo installation"
if [ $interactive = 1 ]; then
  session_install
else
  session_install --hold
fi
echo
echo "== The tool, from $tool_dir"
session_start
window=$(session_window "$tool_title")

if [ $interactive = 1 ]; then
  echo "Press \"&Uninstall\" in the window; \"&Close\" ends the tool (\"&Reboot\" restarts this prefix only)."
  wait "$tool_pid" || true
else
  session_painted "$window"
  session_shot "$build/run-before.png"
  session_enter "$window"
  question=$(session_window "$tool_reboot_title" 60)
  # The question is moved aside so that the screenshot shows every row as well.
  xdotool windowmove "$question" 262 560
  sleep 0.5
  session_shot "$build/run-after.png"
  import -window "$question" "$build/run-question.png"
  echo "The rows (the window's status line first):"
  session_rows | sed 's/^/  /'
  echo
  echo "Waiting for the restart (Windows' delayed-removal list):"
  wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations \
    </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_MULTI_SZ *//p' | sed 's/\\0/\n/g' \
    | sed '/^$/d; s/^/  /'
  session_release
  echo
  echo "Answering the restart question with \"&Reboot\"."
  session_answer "$question" "$tool_reboot_title"
  session_until_ended 60
  echo "Screenshots: $build/run-before.png, run-after.png, run-question.png"
fi

session_snapshot >"$after"
echo
echo "== New in the prefix since before the installation, after the tool ended"
left=$(LC_ALL=C comm -13 "$before" "$after")
gone=$(LC_ALL=C comm -23 "$before" "$after")
if [ -z "$left" ]; then
  echo "  nothing"
else
  echo "$left" | sed 's/^/  /'
fi
if [ -n "$gone" ]; then
  echo "== Changed outside the installation"
  echo "$gone" | sed 's/^/  /'
fi
