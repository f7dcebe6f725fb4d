#!/usr/bin/env bash
# The corpus: real installers nobody here wrote (Debian's NSIS examples, built with Debian's
# makensis) and Windows Installer packages of our own (bench/corpus/*.wxs, built with Debian's
# wixl), each installed silently under Wine in a fresh prefix holding canaries, then removed
# once by a drafted script run by the delivered console and once by the installer's own
# uninstaller, each in a prefix of its own; prints one table row per removal (corpus-table.py).
# Not part of ./test.sh.
# Usage: bench/corpus.sh [--prefix win32|win64] [INSTALLER...|all]   (default: example2, win32)
# CORPUS_JOBS sets how many prefixes work at once (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/environment.sh"
build=$(cd "$root" && mkdir -p "${UNINSTALL_BUILD_DIR:-build}" && cd "${UNINSTALL_BUILD_DIR:-build}" && pwd)
console=$build/bin/UninstallConsole.exe
shortcut_maker=$build/tests/bin/MakeShortcut.exe
[ -f "$console" ] && [ -f "$shortcut_maker" ] || { echo "corpus: build first (./test.sh)" >&2; exit 2; }
arch=win32
if [ "${1:-}" = --prefix ]; then
  arch=${2:-}
  shift 2 || true
fi
case $arch in win32|win64) ;; *) echo "corpus: --prefix takes win32 or win64" >&2; exit 2 ;; esac
jobs=${CORPUS_JOBS:-4}
export WINEDEBUG=-all

# One installer a line: its name; its kind (nsis, msi, or msi64 for a 64-bit package); its
# source below Debian's NSIS examples or bench/corpus; the file the build makes; the product's
# folder; the near-name canary folder beside what the product makes; the installer's own
# removal (for NSIS, its uninstaller below the product's folder, given /S); and the keys that
# answer the message boxes it shows even when silent, when it needs a display for them.
# {pf32} is where a 32-bit program's Program Files lies, {pf64} the native one, {local} the
# account's local application data.
installers() {
  cat <<'EOF'
example2|nsis|example2.nsi|example2.exe|{pf32}\Example2|{pf32}\Example2 Other|uninstall.exe|
bigtest|nsis|bigtest.nsi|bigtest.exe|{pf32}\NSISTest\BigNSISTest|{pf32}\NSISTest Other|bt-uninst.exe|n Return
install-shared|nsis|install-shared.nsi|Install All-users example.exe|{pf32}\All-users example|{pf32}\All-users example Other|Uninst.exe|
install-per-user|nsis|install-per-user.nsi|Install Per-user example.exe|{local}\Programs\Per-user example|{local}\Programs\Per-user example Other|Uninst.exe|
mui-startmenu|nsis|Modern UI/StartMenu.nsi|Modern UI/StartMenu.exe|{local}\Modern UI Test|{local}\Modern UI Test Other|Uninstall.exe|
sample-tool|msi|sample-tool.wxs|sample-tool.msi|{pf32}\Corpus Works\Sample Tool|{pf32}\Corpus Works\Sample Tool Other||
sample-tool64|msi64|sample-tool.wxs|sample-tool64.msi|{pf64}\Corpus Works\Sample Tool|{pf64}\Corpus Works\Sample Tool Other||
EOF
}
names=${*:-example2}
if [ "$names" = all ]; then
  names=$(installers | cut -d'|' -f1 | tr '\n' ' ')
  # A 64-bit package has no place in a 32-bit Windows.
  [ $arch = win64 ] || names=${names/sample-tool64 /}
fi

work=$build/corpus/$arch
rm -rf "$work"; mkdir -p "$work"
user=$(whoami)
# Where the folders stand in a fresh prefix of this kind.
expand() {
  local text=$1 pf32='C:\Program Files'
  [ $arch = win32 ] || pf32='C:\Program Files (x86)'
  text=${text//\{pf32\}/$pf32}
  text=${text//\{pf64\}/C:\\Program Files}
  text=${text//\{local\}/C:\\users\\$user\\AppData\\Local}
  printf '%s' "$text"
}
host_path() {  # PREFIX WINDOWS-PATH
  local rest=${2#C:\\}
  printf '%s/drive_c/%s' "$1" "${rest//\\//}"
}

wine_in() { WINEPREFIX=$1 wine "${@:2}"; }

# Presses the keys, in turn, on every window whose title matches, until the process ends; a
# key that closes the window ends its turn. NSIS titles its message boxes with its caption.
answer_boxes() {
  local pid=$1 title=$2 window key
  shift 2
  while kill -0 "$pid" 2>/dev/null; do
    for window in $(xdotool search --onlyvisible --name "$title" 2>/dev/null); do
      for key in "$@"; do
        xdotool windowfocus --sync "$window" key "$key" 2>/dev/null || break
        sleep 0.3
        xdotool getwindowname "$window" >/dev/null 2>&1 || break
      done
    done
    sleep 0.3
  done
}

# Canaries: a near-name folder beside the product's, a document, a foreign Run value, a class
# entry and a foreign shortcut (to the near-name folder's file, in the account's start menu).
# Each is named as its snapshot entry for the table.
menu='C:\users\'$user'\AppData\Roaming\Microsoft\Windows\Start Menu\Programs'
canary_entries() {
  local near=$1
  printf '%s\n' "file|$near\\keep.txt|" \
    "file|C:\\canary-document.txt|" \
    "reg|HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run|=Canary" \
    "reg|HKCU\\Software\\Classes\\.canary|=" \
    "shortcut|$menu\\Canary Other.lnk|"
}
plant_canaries() {
  local prefix=$1 near=$2
  mkdir -p "$(host_path "$prefix" "$near")"
  echo keep > "$(host_path "$prefix" "$near")/keep.txt"
  echo keep > "$prefix/drive_c/canary-document.txt"
  wine_in "$prefix" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Canary /d keep /f >/dev/null
  wine_in "$prefix" reg add 'HKCU\Software\Classes\.canary' /ve /d canaryfile /f >/dev/null
  mkdir -p "$(host_path "$prefix" "$menu")"
  wine_in "$prefix" "$prefix/drive_c/corpus/MakeShortcut.exe" "$menu\\Canary Other.lnk" "$near\\keep.txt"
}

# One installer's install and removal in a fresh prefix; leaves its table lines in $tag.row.
one_removal() {
  local name=$1 kind=$2 built=$3 folder=$4 near=$5 own=$6 answers=$7 method=$8
  local tag=$name-$method prefix=$work/$name-$method
  local log=$work/$tag.log C='C:\corpus' file
  file=$(basename "$built")
  # The tests' prefixes: no menu entries on the host, shell folders of the prefix's own.
  "$root/tools/prefix.sh" "$prefix" $arch 2>/dev/null
  rm -f "$prefix/dosdevices/z:"
  # Without Z: only a folder of drive C: can be Wine's working folder.
  cd "$prefix/drive_c"
  local here=$prefix/drive_c/corpus
  mkdir -p "$here"
  cp "$console" "$shortcut_maker" "$work/$file" "$here/"
  plant_canaries "$prefix" "$near"
  WINEPREFIX=$prefix wineserver -w
  snap() { wine_in "$prefix" "$here/UninstallConsole.exe" snapshot "$C\\$1.snap" >>"$log" 2>/dev/null; }
  snap before
  snap noise
  if [ -n "$answers" ]; then
    (
      source "$root/tools/display.sh"
      wine_in "$prefix" "$here/$file" /S & installer=$!
      # shellcheck disable=SC2086 # one key a word
      answer_boxes "$installer" NSIS $answers
      # What it started and left open (a text editor, a folder window) is closed as a user would.
      WINEPREFIX=$prefix wineserver -k || true
      kill "$xvfb_pid"
    )
  elif [ "$kind" = nsis ]; then
    wine_in "$prefix" "$here/$file" /S
  else
    wine_in "$prefix" msiexec /i "$C\\$file" /qn
  fi
  WINEPREFIX=$prefix wineserver -w
  snap installed
  if [ "$method" = draft ]; then
    wine_in "$prefix" "$here/UninstallConsole.exe" draft "$C\\before.snap" "$C\\installed.snap" \
      --noise "$C\\noise.snap" --out "$C\\draft.xml" >/dev/null
    wine_in "$prefix" "$here/UninstallConsole.exe" check "$C\\draft.xml" > "$work/$name-check.txt" || true
    set +e
    wine_in "$prefix" "$here/UninstallConsole.exe" run "$C\\draft.xml" > "$work/$name-run.txt"
    echo "run exit $?" >> "$work/$name-run.txt"
    set -e
    cp "$here/draft.xml" "$work/$name-draft.xml"
  elif [ "$kind" = nsis ]; then
    local uninstaller
    uninstaller=$(host_path "$prefix" "$folder")/$own
    if [ -n "$answers" ]; then
      (
        source "$root/tools/display.sh"
        # NSIS's uninstaller copies itself to the temporary folder and returns at once: the
        # copy's questions come while the prefix's processes run. Each is answered with its
        # default button, as a user pressing Enter would.
        wine_in "$prefix" "$uninstaller" /S || true
        WINEPREFIX=$prefix wineserver -w & waiter=$!
        answer_boxes "$waiter" NSIS Return
        kill "$xvfb_pid"
      )
    else
      # Waiting for the prefix's processes below waits for the uninstaller's copy.
      wine_in "$prefix" "$uninstaller" /S || true
    fi
  else
    wine_in "$prefix" msiexec /x "$C\\$file" /qn || true
  fi
  WINEPREFIX=$prefix wineserver -w
  WINEPREFIX=$prefix wineboot -r >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
  snap final
  local second=()
  if [ "$method" = draft ]; then
    # A second run on the finished machine: it must exit 0 and change nothing.
    set +e
    wine_in "$prefix" "$here/UninstallConsole.exe" run "$C\\draft.xml" > "$work/$name-run2.txt"
    local code=$?
    set -e
    echo "second run exit $code" >> "$work/$name-run2.txt"
    WINEPREFIX=$prefix wineserver -w
    snap again
    second=(--second "$here/again.snap" "$code" --why "$work/$name-draft.xml" "$work/$name-run.txt")
  fi
  WINEPREFIX=$prefix wineserver -w
  local canaries
  mapfile -t canaries < <(canary_entries "$near")
  python3 "$root/bench/corpus-table.py" "$name" "$arch" "$method" "$here/before.snap" \
    "$here/noise.snap" "$here/installed.snap" "$here/final.snap" "${second[@]}" \
    "${canaries[@]}" > "$work/$tag.row"
}

# Builds one installer into $work.
build_installer() {
  local kind=$1 source=$2 built=$3
  if [ "$kind" = nsis ]; then
    # Some examples pack their neighbours (bigtest packs silent.nsi): built among them all.
    [ -d "$work/src" ] || cp -r /usr/share/doc/nsis/Examples "$work/src"
    (cd "$work/src/$(dirname "$source")" && makensis -V1 "$(basename "$source")" >/dev/null)
    cp "$work/src/$built" "$work/"
  else
    local payload=$work/payload-$kind
    mkdir -p "$payload"
    # The product's files: a program that is only a header, a text, a settings file.
    printf 'MZ' > "$payload/sampletool.exe"
    echo "Corpus Sample Tool" > "$payload/readme.txt"
    printf '[tool]\r\nlevel=7\r\n' > "$payload/settings.ini"
    local options=(-D ProgramFiles=ProgramFilesFolder -D Win64=no)
    [ "$kind" = msi ] || options=(-a x64 -D ProgramFiles=ProgramFiles64Folder -D Win64=yes)
    (cd "$payload" && wixl "${options[@]}" -o "$work/$built" "$root/bench/corpus/$source")
  fi
}

selected=()
for name in $names; do
  line=$(installers | grep "^$name|") || { echo "corpus: $name is not in the table" >&2; exit 2; }
  IFS='|' read -r _ kind source built folder near own answers <<<"$line"
  if [ "$kind" = nsis ]; then
    [ -f "/usr/share/doc/nsis/Examples/$source" ] ||
      { echo "corpus: no $source among the NSIS examples (tools/setup.sh installs nsis-doc)" >&2; exit 2; }
  fi
  [ "$kind" != msi64 ] || [ $arch = win64 ] || { echo "corpus: $name needs --prefix win64" >&2; exit 2; }
  build_installer "$kind" "$source" "$built"
  selected+=("$name")
done

running=0
for name in "${selected[@]}"; do
  IFS='|' read -r _ kind source built folder near own answers <<<"$(installers | grep "^$name|")"
  for method in draft own; do
    if [ $running -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
    one_removal "$name" "$kind" "$built" "$(expand "$folder")" "$(expand "$near")" "$own" \
      "$answers" "$method" &
    running=$((running + 1))
  done
done
wait

echo "| installer | prefix | removal | entries added | gone afterwards | foreign changes | canaries intact | second run |"
echo "| --- | --- | --- | --- | --- | --- | --- | --- |"
for name in "${selected[@]}"; do
  for method in draft own; do
    cat "$work/$name-$method.row" 2>/dev/null || echo "| $name | $arch | $method | failed: see $work/$name-$method.log |"
  done
done
echo
echo "What check said of each draft, and how its first run ended:"
for name in "${selected[@]}"; do
  echo "  $name: $(tail -n 1 "$work/$name-check.txt" 2>/dev/null | sed 's/^[^ ]* //'); $(tail -n 1 "$work/$name-run.txt" 2>/dev/null)"
done
