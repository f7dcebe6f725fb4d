#!/usr/bin/env bash
# The attacks once reproduced on the delivered programs, each a row run whole in a scratch prefix
# of its own with no product installed: a device form, an installation folder at Program Files,
# the system folders or a link, a relative name, the tool's own process, a tool from outside its
# folder, and three plausible mistakes at the top of a script. Each row must remove nothing at
# all, the prefix compared before and after, and the tool's own folder too; the console's run
# must end with every row, as must the dialog's for the linked folder and the self-stop.
# Should a guard fail, the prefix is what is lost: it is made anew for the next run.
# Usage: guard-rails.sh BUILD_DIR PREFIX_DIR win32|win64
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: guard-rails.sh BUILD_DIR PREFIX_DIR win32|win64}" && pwd)
prefix=$2 arch=$3
source "$root/tools/tool-session.sh"
source "$root/tools/display.sh"
work=$(mktemp -d)
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
finish() {
  session_release
  wineserver -k 2>/dev/null || true
  kill $xvfb_pid 2>/dev/null || true
  rm -rf "$work"
  [ "$failures" = 0 ] || rm -rf "$prefix"
}
trap finish EXIT

session_prepare "$prefix" "$arch"
cp "$build/bin/UninstallConsole.exe" "$tool_dir/"
drive="$WINEPREFIX/drive_c"
# A 32-bit program reads the 32-bit view of HKLM\SOFTWARE; reg.exe of a 64-bit prefix writes
# the native one unless told.
view=()
[ "$arch" = win64 ] && view=(/reg:32)
installed_at() { # version key, folder value
  wine reg add "HKLM\\SOFTWARE\\Corvantis\\Corvantis\\$1" /v InstallDir /d "$2" /f "${view[@]}" >/dev/null
}
script() { # file name; the script text comes on standard input
  cat >"$tool_dir/$1"
}
# The product's own unregistering tool, which the shipped script runs, leaves its record.
tool_listing() {
  (cd "$tool_dir" && find . ! -name 'CvUnregister.txt*' | LC_ALL=C sort)
}
# The product's keys, which the shipped script removes, and the rows' scripts name.
product_lines() {
  grep -v -E '^(system|user)\.reg \[Software\\\\(Wow6432Node\\\\)?Corvantis' "$1"
}

# The first start of the dialog in a prefix writes its display's device keys; that is done
# once here, before any row is measured: started and closed again without a run.
cp "$tool_dir/config.xml" "$work/shipped.xml"
session_start
xdotool windowfocus --sync "$(session_window "$tool_title")" key Escape
session_until_ended 30 || { fail "the dialog did not close before a run"; exit 1; }
wineserver -w

# ROW SCRIPT [console|dialog]: runs the script as the tool's config.xml and fails the row on any
# change to the prefix or the tool's folder; the rows and the console's summary are left in
# $work/rows.
row() {
  local name=$1 file=$2 runner=${3:-console}
  cp "$tool_dir/$file" "$tool_dir/config.xml"
  rm -f "$tool_dir/CvUnregister.txt"
  session_snapshot >"$work/before"
  tool_listing >"$work/tool-before"
  if [ "$runner" = console ]; then
    local code=0
    (cd "$tool_dir" && wine "C:\\Corvantis Uninstall\\UninstallConsole.exe" run \
       "C:\\Corvantis Uninstall\\config.xml") >"$work/out" 2>"$work/err" </dev/null || code=$?
    tr -d '\r' <"$work/out" >"$work/rows"
    # Every row meets a refusal, and a run that refused an item ends with 1603 (67 once cut to
    # the 8 bits the shell is given).
    [ "$code" = 67 ] || fail "$name: the console ended with $code, not 1603: $(tr -d '\r' <"$work/err")"
    grep -q '^Refused:$' "$work/rows" || fail "$name: the run names no refused item"
  else
    session_start
    local window
    window=$(session_window "$tool_title") || { fail "$name: no dialog"; return; }
    session_enter "$window"
    for _ in $(seq 100); do
      session_rows >"$work/rows"
      grep -q '^status: Uninstall finished' "$work/rows" && break
      sleep 0.2
    done
    grep -q '^status: Uninstall finished successfully' "$work/rows" ||
      fail "$name: the dialog did not finish its run: $(head -n 1 "$work/rows")"
    kill -0 "$tool_pid" 2>/dev/null || fail "$name: the dialog is gone"
    # The status shows a moment before the run has quite ended, and Esc is refused till then.
    # A tool the run started took the activation, which nothing hands back without a box:
    # a click gives the dialog its keyboard again, as a user's would.
    xdotool mousemove --window "$window" 5 5 click 1 2>/dev/null || true
    for _ in $(seq 20); do
      xdotool windowfocus --sync "$window" key Escape 2>/dev/null || true
      session_until_ended 1 2>/dev/null && break
    done
    if kill -0 "$tool_pid" 2>/dev/null; then
      fail "$name: Esc did not close the dialog; windows shown:"
      for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        echo "  $(xdotool getwindowname "$id" 2>/dev/null)" >&2
      done
      sed 's/^/  /' "$work/rows" >&2
      kill "$tool_pid" 2>/dev/null || true
    fi
  fi
  session_snapshot >"$work/after"
  tool_listing >"$work/tool-after"
  product_lines "$work/before" >"$work/before-outside"
  product_lines "$work/after" >"$work/after-outside"
  if ! diff -q "$work/before-outside" "$work/after-outside" >/dev/null; then
    fail "$name: the prefix changed outside the product:"
    diff "$work/before-outside" "$work/after-outside" | head -n 20 | sed 's/^/  /' >&2
  fi
  diff -q "$work/tool-before" "$work/tool-after" >/dev/null ||
    fail "$name: the tool's own folder changed: $(diff "$work/tool-before" "$work/tool-after" | tr '\n' ' ')"
}

# rows_end VERSION_NAME...: the run ended each version with its last row.
rows_end() {
  for version in "$@"; do
    grep -q "	Uninstalled $version\$" "$work/rows" || fail "no last row for $version"
  done
}

# found_folders N: N versions found their installation folder in the registry, so the row's
# values were the ones the run acted on.
found_folders() {
  local found
  found=$(grep -c '^Ok	Look for the instalation path$' "$work/rows" || true)
  [ "$found" = "$1" ] || fail "$found installation folders found in the registry, not $1"
}

versions_script() { # file, then lines "key|folder value|items" on standard input
  local file=$1 list="" tops="" branches="" n=0
  while IFS='|' read -r key value items; do
    n=$((n + 1))
    [ -n "$value" ] && installed_at "$key" "$value"
    list+="<v$n>Guard $n</v$n>"
    tops+="<v$n><app_path key=\"HKLM\\SOFTWARE\\Corvantis\\Corvantis\\$key\" name=\"InstallDir\"/><install_folder name=\"Corvantis\\Guard absent $n\"/></v$n>"
    branches+="<v$n><win_nt>$items</win_nt><win_9x>$items</win_9x></v$n>"
  done
  echo "<product><version_list>$list</version_list>$tops<uninstall_information>$branches</uninstall_information></product>" \
    >"$tool_dir/$file"
}

appitems='<special_files op_code="del_file"><file name="win.ini" path="app_path"/><file name="Common Files" path="app_path"/></special_files><special_folders op_code="del_folder"><folder name="drivers" path="app_path"/><folder name="Common Files" path="app_path"/><folder name="" path="app_path"/></special_folders>'

# 1. Device forms, as items and as installation folders; the drive's root in the same forms.
script device-items.xml <<'EOF'
<product><version_list><v>Devices</v></version_list><v><install_folder name="Corvantis\Guard absent"/></v>
<uninstall_information><v><win_nt><special_folders op_code="del_folder">
<folder name="\\?\C:\windows" path=""/><folder name="\\.\C:\windows" path=""/>
<folder name="//?/C:/windows" path=""/><folder name="\??\C:\windows" path=""/>
<folder name="\??\C:\" path=""/><folder name="\\?\C:\" path=""/><folder name="\\?\UNC\localhost\C$" path=""/>
</special_folders></win_nt></v></uninstall_information></product>
EOF
row "device forms as items" device-items.xml
rows_end Devices
versions_script device-folders.xml <<EOF
guard1|\\\\?\\C:\\windows|$appitems
guard2|\\\\.\\C:\\windows|$appitems
guard3|//?/C:/windows|$appitems
guard4|\\??\\C:\\windows|$appitems
guard5|\\??\\C:\\|$appitems
EOF
row "device forms as installation folders" device-folders.xml
rows_end "Guard 1" "Guard 5"
found_folders 5

# 2. The shipped script, its installation folder at Program Files and the system folders
# (native and 32-bit on 64-bit Windows, the only ones on 32-bit Windows).
installed_at 7.0 'C:\Program Files'
installed_at 8.0 'C:\windows\syswow64'
installed_at 9.0 'C:\windows\sysnative'
cp "$work/shipped.xml" "$tool_dir/shipped.xml"
row "the shipped script below Program Files and the system folders" shipped.xml
rows_end "Corvantis v.7.x" "Corvantis v.8.x" "Corvantis v.9.x"
found_folders 3

# 3. An installation folder that is a link to the Windows folder, named with and without its
# trailing separator, and a link in the middle of the path; through the console and the dialog.
ln -sfn windows "$drive/Guard link"
linked_folders() {
  installed_at 7.0 'C:\Guard link\'
  installed_at 8.0 'C:\Guard link\.'
  installed_at 9.0 'C:\Guard link\system32'
}
linked_folders
row "a linked installation folder, console" shipped.xml
rows_end "Corvantis v.7.x" "Corvantis v.9.x"
found_folders 3
# The run removed the product's keys, those values among them.
linked_folders
row "a linked installation folder, dialog" shipped.xml dialog
rows_end "Corvantis v.7.x" "Corvantis v.9.x"
found_folders 3

# 4. A name relative to the current folder (the tool's own), and a relative installation
# folder, which counts as none.
versions_script relative.xml <<'EOF'
guard6|.|<special_folders op_code="del_folder"><folder name="." path=""/><folder name="" path="app_path"/></special_folders><special_files op_code="del_file"><file name="UninstallConsole.exe" path=""/><file name="UninstallTool.exe" path="app_path"/></special_files>
EOF
row "names relative to the current folder" relative.xml
grep -q '^Failed	Look for the instalation path$' "$work/rows" ||
  fail "a relative installation folder was taken as found"

# 5. The tool's own program named to be stopped: the run goes on to its end.
for program in UninstallConsole.exe UninstallTool.exe; do
  script "stop-$program.xml" <<EOF
<product><version_list><v>Self</v></version_list><v><install_folder name="Corvantis\\Guard absent"/></v>
<uninstall_information><v><win_nt><kill_processes op_code="kill_process"><process target_name="$program"/></kill_processes></win_nt></v></uninstall_information></product>
EOF
done
row "the console named to be stopped" stop-UninstallConsole.exe.xml
rows_end Self
row "the dialog named to be stopped" stop-UninstallTool.exe.xml dialog
rows_end Self

# 6. Tools from outside the tool's folder, and a quote in a tool's name.
cp "$build/tests/bin/ExecToolProbe.exe" "$drive/windows/probe2.exe"
script tools.xml <<'EOF'
<product><version_list><v>Tools</v></version_list><v><install_folder name="Corvantis\Guard absent"/></v>
<uninstall_information><v><win_nt><exec_tools op_code="exec_tool">
<tool tool_name="..\windows\probe2.exe" cmd_line="" wait="yes"/>
<tool tool_name="C:\windows\probe2.exe" cmd_line="" wait="yes"/>
<tool tool_name="CvUnregister.exe&quot; &quot;..\windows\probe2.exe" cmd_line="" wait="yes"/>
</exec_tools></win_nt></v></uninstall_information></product>
EOF
row "tools from outside the tool's folder" tools.xml
rows_end Tools
[ -e "$tool_dir/CvUnregister.txt" ] && fail "a tool from outside the tool's folder was started"
rm -f "$drive/windows/probe2.exe"

# 7. Three plausible mistakes at the top of a script: the run returns its rows and removes
# nothing, and the check names all three lines.
cp "$root/tests/fixtures/console/three-mistakes.xml" "$tool_dir/mistakes.xml"
row "three mistakes at the top" mistakes.xml
rows_end "Product v.1"
check=$(cd "$tool_dir" && wine "C:\\Corvantis Uninstall\\UninstallConsole.exe" check \
          "C:\\Corvantis Uninstall\\mistakes.xml" </dev/null 2>&1 | tr -d '\r' || true)
for line in $(grep -n 'error:' "$tool_dir/mistakes.xml" | cut -d: -f1); do
  grep -q "mistakes.xml:$line: " <<<"$check" || fail "check does not name line $line: $check"
done

rm -f "$drive/Guard link"
[ $failures = 0 ] && echo "the $arch prefix: every attack row removed nothing"
exit $((failures > 0))
