#!/usr/bin/env bash
# Plants a library of the tests beside a program, in a scratch folder, under the name of every
# library the program might look for in its own folder; tells Wine to prefer such local copies;
# runs the program to its end; and fails when a planted copy was loaded (it leaves a marker).
#
# Usage: planted-libraries.sh MODE PROGRAM PLANTED_DLL [KNOWN_IMPORTS]
#   console            PROGRAM is UninstallConsole.exe: "run config.xml" over scratch targets
#   dialog             PROGRAM is UninstallTool.exe: started under Xvfb, "&Uninstall" pressed,
#                      the run waited for, the window closed
#   careless           PROGRAM loads its arguments by bare name (BareNameLoader): every planted
#                      copy MUST load, which shows the plant and the overrides work
#   careless-restricted  the same after restricting the search: none may load
# KNOWN_IMPORTS (console, dialog) imports only the system's known libraries and does nothing;
# run first with the same plants, it shows what the system libraries themselves load at start
# (under Wine its own user32 imports version.dll). Those names are listed and left unplanted for
# the program's run; on Windows the known libraries import known libraries only.
set -euo pipefail
mode=${1:?usage: planted-libraries.sh MODE PROGRAM PLANTED_DLL}
program=${2:?program}
planted=${3:?planted library}
known=${4:-}
exe=$(basename "$program")

# What the programs load at run time beyond the system's known libraries, what Windows itself
# or a careless call may look for by bare name beside a program, and the usual plant targets.
names="comctl32.dll shfolder.dll psapi.dll uxtheme.dll version.dll dwmapi.dll winmm.dll
       msimg32.dll oleacc.dll riched20.dll userenv.dll wtsapi32.dll secur32.dll setupapi.dll
       dbghelp.dll winspool.drv netapi32.dll mpr.dll"
overrides="$(echo $names | sed 's/\.dll\>//g' | tr ' ' ',')=n,b"

# The display of the whole test run when there is one: Wine keeps the display of whichever
# process of the prefix started first, so a private one would stay dark while others run.
if [ "$mode" = dialog ] && [ -z "${DISPLAY:-}" ]; then
  source "$(dirname "$0")/../../tools/display.sh"
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/planted.XXXXXX")
unique="PlantedLibraries$$"
key="HKCU\\Software\\$unique"
cleanup() {
  [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null
  wine reg delete "$key" /f >/dev/null 2>&1 || true
  rm -rf "$scratch"
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  return 0
}
trap cleanup EXIT
windows() { printf 'Z:%s' "${1//\//\\}"; }

cp "$program" "$scratch/$exe"
for name in $names; do cp "$planted" "$scratch/$name"; done

markers() { (cd "$scratch" && ls -1 -- *.loaded 2>/dev/null) || true; }
# A planted copy that loaded is named whatever else went wrong: it is the likely cause.
fail() {
  echo "FAIL: $*"
  for marker in $(markers); do echo "$marker: loaded by $(cat "$scratch/$marker")"; done
  exit 1
}

case $mode in
careless | careless-restricted)
  flag=; [ "$mode" = careless-restricted ] && flag=--restrict
  (cd "$scratch" && WINEDLLOVERRIDES="$overrides" wine "$exe" $flag $names | tr -d '\r')
  found=$(markers)
  if [ "$mode" = careless ]; then
    for name in $names; do
      [ -f "$scratch/$name.loaded" ] || fail "a bare-name load passed over the planted $name"
    done
    echo "every planted copy loaded by bare name: the plant is seen"
  else
    [ -z "$found" ] || fail "loaded after the search was restricted:" $found
    echo "no planted copy loaded after the search was restricted"
  fi
  exit 0 ;;
console | dialog) ;;
*) echo "unknown mode $mode"; exit 2 ;;
esac

# An installation of scratch files, found through a key of its own, and a script that removes
# it. The process name and the start-menu folder exist nowhere: they only make the program
# reach the process list and the shell's folders, whose libraries it loads at run time.
forgiven=
if [ -n "$known" ]; then
  cp "$known" "$scratch/"
  (cd "$scratch" && WINEDLLOVERRIDES="$overrides" wine "$(basename "$known")" >/dev/null)
  forgiven=$(markers)
  rm -f "$scratch"/*.loaded
  # Those copies would only stand in for the system's own and break the run: they go.
  for marker in $forgiven; do rm -f "$scratch/${marker%.loaded}"; done
  [ -z "$forgiven" ] || echo "loaded for the system's own libraries before any program code:" $forgiven
  # The libraries the programs load themselves are never forgiven.
  for name in comctl32.dll shfolder.dll psapi.dll; do
    case " $(echo $forgiven) " in *" $name.loaded "*) false ;; esac || fail "the system libraries alone load $name here: the test cannot judge"
  done
fi

product="$scratch/Product"
mkdir -p "$product/Data" "$scratch/Links"
echo product >"$product/Product.exe"
echo data >"$product/Data/a.dat"
wine reg add "$key" /v Tray /d tray.exe /f >/dev/null
wine reg add "$key\\1.0" /v InstallDir /d "$(windows "$product")" /f >/dev/null
sections="
  <kill_processes op_code=\"kill_process\"><process target_name=\"$unique.exe\"/></kill_processes>
  <special_files op_code=\"del_file\"><file name=\"Product.exe\" path=\"app_path\"/></special_files>
  <special_folders op_code=\"del_folder\">
    <folder name=\"Data\" path=\"app_path\"/>
    <folder name=\"$unique\" path=\"start_menu_programs\"/>
    <folder name=\"\" path=\"app_path\"/>
  </special_folders>
  <shortcuts op_code=\"del_shortcut\">
    <shortcut path=\"$(windows "$scratch/Links")\" target_name=\"Product.exe\" rel_target=\"app_path\"/>
  </shortcuts>
  <reg_keys op_code=\"del_regkey\"><key name=\"$key\\1.0\"/></reg_keys>
  <reg_values op_code=\"del_regvalue\"><value key_path=\"$key\" name=\"Tray\"/></reg_values>"
cat >"$scratch/config.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<product>
  <version_list><version1>Planted v.1</version1></version_list>
  <version1>
    <app_path key="$key\\1.0" name="InstallDir"/>
    <install_folder name="$unique\\Product"/>
  </version1>
  <uninstall_information><version1>
    <win_nt>$sections</win_nt>
    <win_9x>$sections</win_9x>
  </version1></uninstall_information>
</product>
XML

if [ "$mode" = console ]; then
  status=0
  (cd "$scratch" && WINEDLLOVERRIDES="$overrides" wine "$exe" run config.xml | tr -d '\r') || status=$?
  [ $status = 0 ] || fail "$exe run ended with $status"
else
  wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$exe\\X11 Driver" /v Managed /d N /f >/dev/null
  (cd "$scratch" && WINEDLLOVERRIDES="$overrides" exec wine "$exe") &
  program_pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name "Uninstall Tool" | head -n 1) ||
    fail "the tool's window did not appear"
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers alt+u
  for _ in $(seq 300); do [ -d "$product" ] || break; sleep 0.1; done
  [ ! -d "$product" ] || fail "the run did not remove the installation"
  # Close is refused while the run is still under way: keep asking until the program ends.
  for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    xdotool windowfocus "$window" 2>/dev/null || true
    xdotool key --clearmodifiers Escape 2>/dev/null || true
    sleep 0.2
  done
  kill -0 "$program_pid" 2>/dev/null && fail "the tool did not close"
  wait "$program_pid" || true
  program_pid=
fi

[ ! -d "$product" ] || fail "the run left the installation"
wine reg query "$key" /v Tray >/dev/null 2>&1 && fail "the run did not reach its last section"
found=$(markers)
for name in $forgiven; do found=$(printf '%s\n' $found | grep -vxF "$name" || true); done
[ -z "$found" ] || fail "$exe loaded planted libraries:" $found
echo "$exe ran its script to the end and loaded none of:" $(cd "$scratch" && ls -1 -- $names 2>/dev/null)
