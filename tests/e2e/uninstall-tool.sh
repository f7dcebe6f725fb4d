#!/usr/bin/env bash
# The real program end to end in a scratch prefix of its own: started beside the sample
# config.xml and a demo installation, "&Uninstall" and then "&Reboot" pressed from outside. The
# rows must be those of the script's three versions, the program must end, the restart must
# carry out what waited for it, and afterwards nothing of the installation may be left while
# nothing else in the prefix has changed. In the 64-bit prefix another product of the vendor,
# which the script does not name, is installed first: the vendor's folder and key stay with it.
# With "cancel" the question is answered "&Cancel" and the tool closed with Esc instead: then
# the tool ends without a restart and what waits for one keeps waiting.
# Usage: uninstall-tool.sh BUILD_DIR PREFIX_DIR win32|win64 SCREENSHOT_PREFIX [reboot|cancel]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: uninstall-tool.sh BUILD_DIR PREFIX_DIR win32|win64 SCREENSHOT_PREFIX}" && pwd)
prefix=$2 arch=$3 shots=$4 answer=${5:-reboot}
source "$root/tools/tool-session.sh"
source "$root/tools/display.sh"
work=$(mktemp -d)
trap 'session_release; wineserver -k 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

session_prepare "$prefix" "$arch"
program_files=$(wine cmd /c echo %ProgramFiles% </dev/null 2>/dev/null | tr -d '\r')
installation="$WINEPREFIX/drive_c/${program_files#C:\\}"
installation="${installation//\\//}/Corvantis"
companion=
if [ "$arch" = win64 ]; then
  companion="$installation/Corvantis Companion"
  mkdir -p "$companion"
  echo companion >"$companion/companion.exe"
  wine reg add 'HKLM\Software\Corvantis\Companion' /v InstallDir /d "$program_files\Corvantis\Corvantis Companion" /reg:32 /f \
    </dev/null >/dev/null 2>&1
fi
session_snapshot >"$work/before"
session_install --hold
[ -f "$installation/Corvantis 9/CvShell.dll" ] || fail "the demo installation is not at $installation"

session_start
window=$(session_window "$tool_title")
# The first screenshot, taken once the window counts as painted, must be the dialog as it
# stays until a key is pressed: a shot of a half-painted window differs from a later one.
session_painted "$window" || fail "the window never counted as painted"
session_shot "$shots-before.png"
sleep 2
session_shot "$work/painted.png"
differing=$(compare -metric AE "$shots-before.png" "$work/painted.png" null: 2>&1) || true
[ "$differing" = 0 ] || fail "the first screenshot differs from the painted dialog in $differing pixels"
session_enter "$window"
question=$(session_window "$tool_reboot_title" 60) || { fail "no restart question"; exit 1; }
session_shot "$shots-question.png"
session_rows >"$work/rows"

# Three versions, the last listed first; only Corvantis 9 is registered, so the other two look
# for their folder below Program Files.
{
  echo "status: Uninstall finished successfully ... Press <Close> to exit"
  printf 'Ok\tLoaded configuration file\n'
  for version in 9 8 7; do
    if [ $version = 9 ]; then printf 'Ok'; else printf 'Failed'; fi
    printf '\tLook for the instalation path\n'
    for phase in "Checking the system type" "Executing additional tools" "Terminating processes" \
                 "Delete the application files" "Delete the application folders" "Deleting shortcuts" \
                 "Delete main registry keys" "Delete remaining registry values"; do
      printf 'Ok\t%s\n' "$phase"
    done
    printf 'Ok\tUninstalled Corvantis v.%s.x\n' $version
  done
} >"$work/expected-rows"
diff -u "$work/expected-rows" "$work/rows" || fail "the rows differ from the three versions' rows"

# The file held open waits for the restart, and so does its folder.
[ -f "$installation/Corvantis 9/CvShell.dll" ] || fail "the file in use went before the restart"
[ -f "$WINEPREFIX/drive_c/Corvantis Uninstall/CvUnregister.txt" ] || fail "the product's own tool did not run"
session_release

if [ "$answer" = cancel ]; then
  # Tab moves from "&Reboot" to "&Cancel"; Enter presses the button that has the focus.
  xdotool windowfocus --sync "$question" key Tab
  sleep 0.3
  xdotool windowfocus --sync "$question" key Return
  for _ in $(seq 100); do
    [ -z "$(xdotool search --onlyvisible --name "^$tool_reboot_title\$" 2>/dev/null)" ] && break
    sleep 0.1
  done
  sleep 1
  kill -0 "$tool_pid" 2>/dev/null || fail "the tool ended on \"&Cancel\""
  xdotool windowfocus --sync "$window" key Escape
  session_until_ended 30 || { fail "Esc did not close the tool after the run"; wineserver -k; }
  wineserver -w
  [ -f "$installation/Corvantis 9/CvShell.dll" ] || fail "the file in use went without a restart"
  # Read from the registry file itself: any new Wine session would carry the queue out.
  grep -q '^"PendingFileRenameOperations"=' "$WINEPREFIX/system.reg" ||
    fail "the file in use no longer waits for the restart"
  wine wineboot -r >/dev/null 2>&1 || true
  wineserver -w
  [ -e "$installation/Corvantis 9" ] && fail "a later restart did not remove what waited for it"
  [ $failures = 0 ] && echo "the $arch prefix: \"&Cancel\" and Esc end the tool without a restart"
  exit $((failures > 0))
fi

session_answer "$question" "$tool_reboot_title" || fail "the restart question took no Enter"
session_until_ended 60 || { fail "the program did not end after \"&Reboot\""; wineserver -k; }
session_snapshot >"$work/after"

# What is new after the run may only be the shared-libraries key the installation made and the
# run emptied: the vendor's folders and keys went with its last product. What is gone may be
# nothing at all, the companion product included.
LC_ALL=C comm -13 "$work/before" "$work/after" >"$work/added"
LC_ALL=C comm -23 "$work/before" "$work/after" >"$work/removed"
grep -v -E \
  -e '^system\.reg \[Software\\\\(Wow6432Node\\\\)?Microsoft\\\\Windows\\\\CurrentVersion\\\\SharedDLLs\]$' \
  "$work/added" >"$work/left" || true
if [ -s "$work/left" ]; then
  fail "left of the installation after the restart:"
  sed 's/^/  /' "$work/left" >&2
fi
if [ -s "$work/removed" ]; then
  fail "changed or removed outside the installation:"
  sed 's/^/  /' "$work/removed" >&2
fi
[ -e "$installation/Corvantis 9" ] && fail "the restart did not remove what waited for it"
if [ -n "$companion" ]; then
  [ "$(cat "$companion/companion.exe" 2>/dev/null)" = companion ] || fail "the companion product went"
elif [ -e "$installation" ]; then
  fail "the vendor's folder stayed after its last product"
fi
[ $failures = 0 ] && echo "the $arch prefix: 31 rows, the restart, nothing left, nothing else touched"
exit $((failures > 0))
