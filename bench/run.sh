#!/usr/bin/env bash
# Benchmarks under Wine, each against a baseline measured in the same run on the same data:
# folder removal, script loading, a whole run over many items, and the console's whole run on a
# machine full of other programs' shortcuts. Not part of ./test.sh.
# Usage: bench/run.sh [removal] [loading] [run] [shortcuts] [protected]   (no names: all of them;
#        UNINSTALL_BUILD_DIR picks the build folder, as for tools/build.sh)
set -euo pipefail
sections=" $* "
want() { [ "$sections" = "  " ] || [[ $sections == *" $1 "* ]]; }
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/environment.sh"
build=$(cd "$root" && mkdir -p "${UNINSTALL_BUILD_DIR:-build}" && cd "${UNINSTALL_BUILD_DIR:-build}" && pwd)
tree=$build/bench
bin=$tree/bin
expat=$("$root/tools/setup.sh" | tail -1)

# The delivered configuration (Win32 threads, tracing off), with the benchmark programs added.
source "$root/tools/configure.sh"
configure_tree "$tree" "$root" -DEXPAT_SOURCE_DIR="$expat" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-win32.cmake" -DUNINSTALL_BUILD_BENCH=ON \
  -DUNINSTALL_BIN_DIR="$bin"
cmake --build "$tree" -j "$(nproc)" --target BenchDelDir BenchBareRemoval BenchScriptLoad BenchRun \
  BenchShortcuts BenchProtectedSet UninstallConsole \
  -- --no-print-directory >/dev/null

export WINEPREFIX=$build/wine/bench WINEDEBUG=-all
"$root/tools/prefix.sh" "$WINEPREFIX" win32
wineserver -p 2>/dev/null || true  # already running for this prefix is as good
trap 'wineserver -k || true' EXIT
data=$WINEPREFIX/drive_c/bench
rm -rf "$data"
mkdir -p "$data"

now() { date +%s.%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
field() { tr ' ' '\n' | sed -n "s/^$1=//p"; }

if want removal; then
  echo "== folder removal: 20,000 files of 64 bytes in 220 nested folders =="
  python3 "$root/bench/make-data.py" tree "$data/master"
  rounds=3
  deldir_best=1e30 bare_best=1e30
  for round in $(seq $rounds); do
    for kind in deldir bare; do
      rm -rf "$data/$kind"; cp -a "$data/master" "$data/$kind"
    done
    out=$(wine "$bin/BenchDelDir.exe" 'C:\bench\deldir')
    echo "  round $round: $out"
    ms=$(echo "$out" | field ms); deldir_best=$(awk -v a="$ms" -v b="$deldir_best" 'BEGIN{print (a<b)?a:b}')
    out=$(wine "$bin/BenchBareRemoval.exe" 'C:\bench\bare')
    echo "  round $round: $out"
    ms=$(echo "$out" | field ms); bare_best=$(awk -v a="$ms" -v b="$bare_best" 'BEGIN{print (a<b)?a:b}')
    for kind in deldir bare; do
      [ ! -e "$data/$kind" ] || { echo "  $kind left files behind" >&2; exit 1; }
    done
  done
  rm -rf "$data/rd"; cp -a "$data/master" "$data/rd"
  start=$(now)
  wine cmd /c rd /s /q 'C:\bench\rd' >/dev/null 2>&1
  rd_ms=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
  [ ! -e "$data/rd" ] || echo "  rd left files behind" >&2
  echo "  DelDir best ${deldir_best} ms, bare loop best ${bare_best} ms, rd /s /q ${rd_ms} ms"
  echo "  DelDir / bare loop = $(ratio "$deldir_best" "$bare_best")  (goal <= 1.30)"
  echo "  rd / DelDir        = $(ratio "$rd_ms" "$deldir_best")"
  rm -rf "$data/master"
fi


if want loading; then
  echo "== script loading: a 20 MB script =="
  python3 "$root/bench/make-data.py" large "$data/large.xml" 20000000
  out=$(wine "$bin/BenchScriptLoad.exe" 'C:\bench\large.xml')
  echo "  $out"
  bytes=$(echo "$out" | field bytes); bare=$(echo "$out" | field bare_ms)
  load=$(echo "$out" | field load_ms); peak=$(echo "$out" | field peak_bytes)
  handlers=$(echo "$out" | field handlers_ms); allocations=$(echo "$out" | field allocations)
  echo "  bare Expat $(awk -v b="$bytes" -v t="$bare" 'BEGIN{printf "%.1f", b/t/1000}') MB/s," \
       "LoadScript $(awk -v b="$bytes" -v t="$load" 'BEGIN{printf "%.1f", b/t/1000}') MB/s"
  echo "  LoadScript throughput / bare = $(ratio "$bare" "$load")  (goal >= 0.70)"
  echo "  Expat with empty handlers / bare = $(ratio "$bare" "$handlers")  (what reporting alone costs)"
  echo "  tree peak heap / file size   = $(ratio "$peak" "$bytes")  (goal <= 4.00)"
  echo "  heap blocks for the tree: $allocations, $(ratio "$allocations" "$(grep -c '<file' "$data/large.xml")") per item"
  rm -f "$data/large.xml"
fi

if want run; then
  echo "== a whole Run over items naming files that do not exist =="
  declare -A per_item
  for count in 1000 10000; do
    python3 "$root/bench/make-data.py" items "$data/items$count.xml" "$count"
    out=$(wine "$bin/BenchRun.exe" "C:\\bench\\items$count.xml")
    ms=$(echo "$out" | field ms)
    per_item[$count]=$(awk -v t="$ms" -v n="$count" 'BEGIN { printf "%.1f", t * 1000 / n }')
    echo "  $count items: $out, ${per_item[$count]} us per item"
  done
  echo "  per-item time at 10,000 / at 1,000 = $(ratio "${per_item[10000]}" "${per_item[1000]}")  (linear: about 1)"
fi

if want shortcuts; then
  echo "== the console's whole run of config.xml, with and without 800 shortcuts of other programs =="
  # Wine's menu builder would copy every shortcut made here onto the host's desktop and menus.
  export WINEDLLOVERRIDES="winemenubuilder.exe=d"
  mkdir -p "$data/tool"
  cp "$bin/UninstallConsole.exe" "$root/config.xml" "$data/tool/"
  shortcuts() { wine "$bin/BenchShortcuts.exe" "$@" | tr -d '\r'; }
  echo "  $(shortcuts foreign 600 200)  (600 in the common start menu, 200 in the user's)"
  # Other builds share the machine: the ratio of the best figures is the one to read, and each
  # round's own ratio, from figures measured moments apart, shows how far the noise goes.
  rounds=5
  with_best=1e30 without_best=1e30 floor_best=1e30 ratios=""
  declare -A run_ms run_code run_rows
  for round in $(seq $rounds); do
    for kind in with without; do
      shortcuts product >/dev/null
      if [ $kind = with ]; then
        shortcuts show >/dev/null
        # The floor reads the very machine the run is about to meet.
        out=$(shortcuts floor)
        floor_ms=$(echo "$out" | field ms)
      else
        shortcuts hide >/dev/null
      fi
      start=$(now)
      code=0
      (cd "$data/tool" && wine 'C:\bench\tool\UninstallConsole.exe' run 'C:\bench\tool\config.xml') \
        >"$data/rows.txt" 2>&1 </dev/null || code=$?
      ms=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
      left=$(shortcuts count)
      # The product's shortcuts must all be gone and every other program's still there.
      foreign=$([ $kind = with ] && echo 800 || echo 0)
      [ "$left" = "count foreign=$foreign product=0" ] || { echo "  the run left the wrong shortcuts: $left" >&2; exit 1; }
      run_ms[$kind]=$ms run_code[$kind]=$code run_rows[$kind]=$(grep -c . "$data/rows.txt")
    done
    with_ms=${run_ms[with]} without_ms=${run_ms[without]}
    ratio_now=$(ratio "$with_ms" "$(awk -v a="$without_ms" -v b="$floor_ms" 'BEGIN{print a+b}')")
    ratios="$ratios $ratio_now"
    echo "  round $round: floor ${floor_ms} ms ($(echo "$out" | field shortcuts) shortcuts)," \
         "run without ${without_ms} ms (exit ${run_code[without]}, ${run_rows[without]} rows)," \
         "with ${with_ms} ms (exit ${run_code[with]}, ${run_rows[with]} rows);" \
         "with / (without + floor) = $ratio_now"
    floor_best=$(awk -v a="$floor_ms" -v b="$floor_best" 'BEGIN{print (a<b)?a:b}')
    without_best=$(awk -v a="$without_ms" -v b="$without_best" 'BEGIN{print (a<b)?a:b}')
    with_best=$(awk -v a="$with_ms" -v b="$with_best" 'BEGIN{print (a<b)?a:b}')
  done
  median=$(echo $ratios | tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  echo "  best: run with ${with_best} ms, run without ${without_best} ms, floor ${floor_best} ms"
  echo "  with / (without + floor) = $(ratio "$with_best" "$(awk -v a="$without_best" -v b="$floor_best" 'BEGIN{print a+b}')")" \
       "of the best figures  (goal <= 1.50); the median of the rounds' own ratios $median"
  echo "  with / without = $(ratio "$with_best" "$without_best"), of the best figures"
  # The other programs' shortcuts go with the bench's folder, their targets here.
  shortcuts hide >/dev/null
  rm -rf "$WINEPREFIX/drive_c/Program Files/Bench Vendor "*
fi

if want protected; then
  echo "== the protected folders and keys a run sets up before its first item (goal < 30 ms) =="
  wine "$bin/BenchProtectedSet.exe" 20 | tr -d '\r' | sed 's/^/  /'
fi

rm -rf "$data"
