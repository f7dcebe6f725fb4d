#!/usr/bin/env bash
# The corpus: real installers nobody here wrote (Debian's NSIS examples, built with Debian's
# makensis), each installed silently under Wine in a fresh prefix holding canaries, then removed
# once by a drafted script run by the delivered console and once by the installer's own
# uninstaller, each in a prefix of its own; prints one table row per removal (corpus-table.py).
# Not part of ./test.sh. Usage: bench/corpus.sh [EXAMPLE...]   (default: example2)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/environment.sh"
build=$(cd "$root" && mkdir -p "${UNINSTALL_BUILD_DIR:-build}" && cd "${UNINSTALL_BUILD_DIR:-build}" && pwd)
console=$build/bin/UninstallConsole.exe
[ -f "$console" ] || { echo "corpus: build first (./test.sh)" >&2; exit 2; }
examples=${*:-example2}
work=$build/corpus
rm -rf "$work"; mkdir -p "$work"
export WINEDEBUG=-all

wine_in() { WINEPREFIX=$1 wine "${@:2}"; }

# Canaries: a near-name folder beside the product's, a foreign Run value, a class entry, a
# document. Each is named as its snapshot entry for the table.
plant_canaries() {
  local prefix=$1 product=$2
  mkdir -p "$prefix/drive_c/Program Files/$product Other"
  echo keep > "$prefix/drive_c/Program Files/$product Other/keep.txt"
  echo keep > "$prefix/drive_c/canary-document.txt"
  wine_in "$prefix" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Canary /d keep /f >/dev/null
  wine_in "$prefix" reg add 'HKCU\Software\Classes\.canary' /ve /d canaryfile /f >/dev/null
}
canary_entries() {
  local product=$1
  printf '%s\n' "file|C:\\Program Files\\$product Other\\keep.txt|" \
    "file|C:\\canary-document.txt|" \
    "reg|HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run|=Canary" \
    "reg|HKCU\\Software\\Classes\\.canary|="
}

one_removal() {
  local example=$1 method=$2 product=$3 uninstaller=$4
  local prefix=$work/$example-$method
  # A 32-bit Windows, where the examples' $PROGRAMFILES is Program Files.
  WINEARCH=win32 WINEPREFIX=$prefix wineboot -i >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
  rm -f "$prefix/dosdevices/z:"
  local here=$prefix/drive_c/corpus
  mkdir -p "$here"
  cp "$console" "$work/$example.exe" "$here/"
  plant_canaries "$prefix" "$product"
  WINEPREFIX=$prefix wineserver -w
  local C='C:\corpus'
  wine_in "$prefix" "$here/UninstallConsole.exe" snapshot "$C\\before.snap" >>"$work/$example-$method.log" 2>/dev/null
  wine_in "$prefix" "$here/UninstallConsole.exe" snapshot "$C\\noise.snap" >>"$work/$example-$method.log" 2>/dev/null
  wine_in "$prefix" "$here/$example.exe" /S
  WINEPREFIX=$prefix wineserver -w
  wine_in "$prefix" "$here/UninstallConsole.exe" snapshot "$C\\installed.snap" >>"$work/$example-$method.log" 2>/dev/null
  if [ "$method" = draft ]; then
    wine_in "$prefix" "$here/UninstallConsole.exe" draft "$C\\before.snap" "$C\\installed.snap" \
      --noise "$C\\noise.snap" --out "$C\\draft.xml" >/dev/null
    wine_in "$prefix" "$here/UninstallConsole.exe" check "$C\\draft.xml" > "$work/$example-check.txt" || true
    set +e
    wine_in "$prefix" "$here/UninstallConsole.exe" run "$C\\draft.xml" > "$work/$example-run.txt"
    echo "run exit $?" >> "$work/$example-run.txt"
    wine_in "$prefix" "$here/UninstallConsole.exe" run "$C\\draft.xml" > "$work/$example-run2.txt"
    echo "second run exit $?" >> "$work/$example-run2.txt"
    set -e
    cp "$here/draft.xml" "$work/$example-draft.xml"
  else
    # NSIS's uninstaller copies itself to the temporary folder and returns at once; waiting
    # for the prefix's processes waits for the copy.
    wine_in "$prefix" "$prefix/drive_c/Program Files/$product/$uninstaller" /S || true
  fi
  WINEPREFIX=$prefix wineserver -w
  WINEPREFIX=$prefix wineboot -r >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
  wine_in "$prefix" "$here/UninstallConsole.exe" snapshot "$C\\final.snap" >>"$work/$example-$method.log" 2>/dev/null
  WINEPREFIX=$prefix wineserver -w
  local canaries
  mapfile -t canaries < <(canary_entries "$product")
  python3 "$root/bench/corpus-table.py" "$example" "$method" "$here/before.snap" \
    "$here/noise.snap" "$here/installed.snap" "$here/final.snap" "${canaries[@]}"
}

echo "| installer | removal | entries added | gone afterwards | foreign changes | canaries intact |"
echo "| --- | --- | --- | --- | --- | --- |"
# Each example's folder below Program Files and its uninstaller's name there. bigtest and the
# others that ask questions even when silent are not in it yet: without a display they wait.
declare -A folder=([example2]='Example2')
declare -A uninstaller=([example2]='uninstall.exe')
for example in $examples; do
  source=/usr/share/doc/nsis/Examples/$example.nsi
  [ -f "$source" ] || { echo "corpus: no $source (tools/setup.sh installs nsis)" >&2; exit 2; }
  [ -n "${folder[$example]:-}" ] || { echo "corpus: $example is not in the table" >&2; exit 2; }
  # Some examples pack their neighbours (bigtest packs silent.nsi): built among them all.
  [ -d "$work/src" ] || cp -r /usr/share/doc/nsis/Examples "$work/src"
  (cd "$work/src" && makensis -V1 "$example.nsi" >/dev/null)
  cp "$work/src/$example.exe" "$work/"
  one_removal "$example" draft "${folder[$example]}" "${uninstaller[$example]}"
  one_removal "$example" own "${folder[$example]}" "${uninstaller[$example]}"
done
