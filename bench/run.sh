#!/usr/bin/env bash
# Benchmarks under Wine, each against a baseline measured in the same run on the same data:
# folder removal, script loading, a whole run over many items, the console's whole run on a
# machine full of other programs' shortcuts, the protected set-up, the console's backup, restore,
# preview and check, the snapshot against a bare walk and the draft at two sizes. Not part of
# ./test.sh.
# Usage: bench/run.sh [removal] [loading] [run] [shortcuts] [protected] [backup] [restore]
#        [preview] [check] [snapshot] [preview-tree]   (no names: all of them but preview-tree,
#        which runs only when named; backup and restore are measured together;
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
  BenchShortcuts BenchProtectedSet BenchFloors BenchSnapshot UninstallConsole \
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
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? a : b }'; }
# Runs the command, its output kept in $data/out.txt, and leaves its whole time (one program start
# included) in $ms and its exit code in $code.
timed() {
  local start; start=$(now); code=0
  "$@" >"$data/out.txt" 2>&1 </dev/null || code=$?
  ms=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
}
# The slope of a line through two points, and where it meets the axis.
slope() { awk -v n1="$1" -v t1="$2" -v n2="$3" -v t2="$4" 'BEGIN { printf "%.1f", (t2 - t1) * 1000 / (n2 - n1) }'; }
intercept() { awk -v n1="$1" -v t1="$2" -v s="$3" 'BEGIN { printf "%.1f", t1 - n1 * s / 1000 }'; }
console() { wine "$bin/UninstallConsole.exe" "$@"; }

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
  declare -A run_best
  for count in 1000 10000; do
    python3 "$root/bench/make-data.py" items "$data/items$count.xml" "$count"
    run_best[$count]=1e30
    for round in 1 2 3; do
      out=$(wine "$bin/BenchRun.exe" "C:\\bench\\items$count.xml")
      echo "  $count items, round $round: $out"
      run_best[$count]=$(least "$(echo "$out" | field ms)" "${run_best[$count]}")
    done
  done
  per=$(slope 1000 "${run_best[1000]}" 10000 "${run_best[10000]}")
  fixed=$(intercept 1000 "${run_best[1000]}" "$per")
  echo "  best: 1,000 items ${run_best[1000]} ms, 10,000 items ${run_best[10000]} ms"
  echo "  per item (slope) ${per} us, fixed cost of a run ${fixed} ms"
  echo "  per-item time at 10,000 / at 1,000 = $(ratio "$(awk -v t="${run_best[10000]}" 'BEGIN{print t/10}')" "${run_best[1000]}")  (the fixed cost weighs on 1,000)"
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
  # Then with four more profiles listed, each a copy of the running account's folders.
  wine "$bin/BenchProtectedSet.exe" 20 4 | tr -d '\r' | sed 's/^/  /'
fi

if want backup || want restore; then
  files=10000 values=1000
  echo "== the console's run --backup and restore: $files files of 8 KB in $((files / 100)) folders, $values values =="
  product="$WINEPREFIX/drive_c/Program Files/Bench Product"
  wproduct='C:\Program Files\Bench Product'
  python3 "$root/bench/make-data.py" backup "$data/backup.xml" "$values"
  make_product() {
    rm -rf "$product"
    python3 "$root/bench/make-data.py" files "$product/data" "$files"
    wine "$bin/BenchFloors.exe" values make "$values" >/dev/null
  }
  fb=1e30 rb=1e30 fr=1e30 rr=1e30 bratios="" rratios=""
  for round in 1 2 3 4 5; do
    # The floor of the backup: each file copied by CopyFileA and removed, each value read,
    # written and removed.
    make_product; rm -rf "$data/floor"
    timed sh -c "wine '$bin/BenchFloors.exe' move '$wproduct\data' 'C:\bench\floor' &&
                 wine '$bin/BenchFloors.exe' values floor $values"
    floor_ms=$ms; [ $code = 0 ] || { echo "  the backup floor failed: $(cat "$data/out.txt")" >&2; exit 1; }
    make_product; rm -rf "$data/backup"
    timed console run 'C:\bench\backup.xml' --backup 'C:\bench\backup'
    run_ms=$ms run_code=$code
    left=$( (find "$product/data" -type f 2>/dev/null || true) | wc -l)
    saved=$(find "$data/backup/files" -type f | wc -l)
    [ "$left" = 0 ] && [ "$saved" = "$files" ] || { echo "  the run left $left files and saved $saved" >&2; exit 1; }
    # The floor of the restore: each file copied back by CopyFileA, each value written back.
    timed sh -c "wine '$bin/BenchFloors.exe' copy 'C:\bench\backup\files\C\Program Files\Bench Product\data' '$wproduct\data' &&
                 wine '$bin/BenchFloors.exe' values back $values"
    rfloor_ms=$ms; [ $code = 0 ] || { echo "  the restore floor failed: $(cat "$data/out.txt")" >&2; exit 1; }
    rm -rf "$product/data"
    wine reg delete 'HKCU\Software\Bench Values' /f >/dev/null 2>&1 || true
    timed console restore 'C:\bench\backup'
    restore_ms=$ms restore_code=$code
    back=$(find "$product/data" -type f | wc -l)
    [ "$back" = "$files" ] || { echo "  restore gave back $back files" >&2; exit 1; }
    echo "  round $round: floor ${floor_ms} ms, run --backup ${run_ms} ms (exit $run_code)" \
         "= $(ratio "$run_ms" "$floor_ms"); restore floor ${rfloor_ms} ms," \
         "restore ${restore_ms} ms (exit $restore_code) = $(ratio "$restore_ms" "$rfloor_ms")"
    bratios="$bratios $(ratio "$run_ms" "$floor_ms")" rratios="$rratios $(ratio "$restore_ms" "$rfloor_ms")"
    fb=$(least "$floor_ms" "$fb") rb=$(least "$run_ms" "$rb") fr=$(least "$rfloor_ms" "$fr") rr=$(least "$restore_ms" "$rr")
  done
  median() { echo "$@" | tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  echo "  best: floor $fb ms, run --backup $rb ms; restore floor $fr ms, restore $rr ms"
  echo "  run --backup / floor = $(ratio "$rb" "$fb") of the best, median of the rounds $(median $bratios)  (goal <= 1.50)"
  echo "  restore / floor      = $(ratio "$rr" "$fr") of the best, median of the rounds $(median $rratios)  (goal <= 1.50)"
  rm -rf "$product"
  wine reg delete 'HKCU\Software\Bench Values' /f >/dev/null 2>&1 || true
  wine reg delete 'HKCU\Software\Bench Values Copy' /f >/dev/null 2>&1 || true
fi

if want preview; then
  echo "== the console's preview and run of items naming files that do not exist, per item =="
  declare -A pv rn
  for count in 1000 5000; do
    python3 "$root/bench/make-data.py" items "$data/items$count.xml" "$count"
    pv[$count]=1e30 rn[$count]=1e30
    for round in 1 2 3; do
      timed console preview "C:\\bench\\items$count.xml"; pv[$count]=$(least "$ms" "${pv[$count]}")
      timed console run "C:\\bench\\items$count.xml"; rn[$count]=$(least "$ms" "${rn[$count]}")
    done
    echo "  $count items, best of 3: preview ${pv[$count]} ms, run ${rn[$count]} ms"
  done
  pslope=$(slope 1000 "${pv[1000]}" 5000 "${pv[5000]}")
  rslope=$(slope 1000 "${rn[1000]}" 5000 "${rn[5000]}")
  echo "  per item: preview ${pslope} us, run ${rslope} us; fixed: preview $(intercept 1000 "${pv[1000]}" "$pslope") ms, run $(intercept 1000 "${rn[1000]}" "$rslope") ms"
  echo "  preview per item / run per item = $(ratio "$pslope" "$rslope")  (goal <= 1.50)"
fi

if want check; then
  echo "== the console's check of a 20 MB script against a bare Expat parse of it =="
  # Each is a whole program: the same two on a one-item script give their starts, which are
  # taken off to compare the parsing.
  python3 "$root/bench/make-data.py" large "$data/large.xml" 20000000
  python3 "$root/bench/make-data.py" items "$data/one.xml" 1
  declare -A best
  for what in cl eb cs es; do best[$what]=1e30; done
  cratios=""
  for round in 1 2 3 4 5; do
    timed wine "$bin/BenchFloors.exe" expat 'C:\bench\large.xml'; best[eb]=$(least "$ms" "${best[eb]}"); e=$ms
    timed console check 'C:\bench\large.xml'; best[cl]=$(least "$ms" "${best[cl]}"); c=$ms cc=$code
    timed wine "$bin/BenchFloors.exe" expat 'C:\bench\one.xml'; best[es]=$(least "$ms" "${best[es]}"); es=$ms
    timed console check 'C:\bench\one.xml'; best[cs]=$(least "$ms" "${best[cs]}"); cs=$ms
    # The round's own ratio, each program's start in that round taken off.
    r=$(ratio "$(awk -v a="$c" -v b="$cs" 'BEGIN{print a-b}')" "$(awk -v a="$e" -v b="$es" 'BEGIN{print a-b}')")
    cratios="$cratios $r"
    echo "  round $round: bare Expat ${e} ms, check ${c} ms (exit $cc); starts ${es} and ${cs} ms; ratio $r"
  done
  echo "  best: bare Expat ${best[eb]} ms (start ${best[es]} ms), check ${best[cl]} ms (start ${best[cs]} ms)"
  echo "  check / bare Expat = $(ratio "$(awk -v a="${best[cl]}" -v b="${best[cs]}" 'BEGIN{print a-b}')" "$(awk -v a="${best[eb]}" -v b="${best[es]}" 'BEGIN{print a-b}')") without the starts  (goal <= 2.00)," \
       "$(ratio "${best[cl]}" "${best[eb]}") as whole programs, median of the rounds' own ratios" \
       "$(echo $cratios | tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
fi

if want snapshot; then
  echo "== the console's snapshot of this prefix against a bare walk of the same roots =="
  # Both are whole programs; the order alternates so that neither always meets a warm cache.
  sb=1e30 bb=1e30 sratios=""
  for round in 1 2 3 4 5; do
    for what in bare snap; do
      if [ $what = bare ]; then
        timed wine "$bin/BenchSnapshot.exe" bare; b=$ms
        counts=$(tr -d '\r' <"$data/out.txt")
      else
        timed console snapshot 'C:\bench\snap.txt'; s=$ms
        [ $code = 0 ] || { echo "  snapshot failed: $(cat "$data/out.txt")" >&2; exit 1; }
      fi
    done
    echo "  round $round: bare walk ${b} ms ($counts), snapshot ${s} ms" \
         "($(grep -c . "$data/snap.txt") lines, $(grep -c -e $'\tchanged:' -e $'\tsha256:' "$data/snap.txt") files with a content mark)" \
         "= $(ratio "$s" "$b")"
    sratios="$sratios $(ratio "$s" "$b")"
    sb=$(least "$s" "$sb") bb=$(least "$b" "$bb")
  done
  median() { echo "$@" | tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  echo "  best: bare walk $bb ms, snapshot $sb ms"
  echo "  snapshot / bare walk = $(ratio "$sb" "$bb") of the best, median of the rounds $(median $sratios)  (goal <= 1.50)"

  echo "== draft of two snapshots at two sizes, 1,000 entries added =="
  declare -A dm dp
  for common in 100000 400000; do
    wine "$bin/BenchSnapshot.exe" make 'C:\bench\before.txt' 'C:\bench\after.txt' $common 1000 >/dev/null
    dm[$common]=1e30
    for round in 1 2 3; do
      out=$(wine "$bin/BenchSnapshot.exe" draft 'C:\bench\before.txt' 'C:\bench\after.txt' | tr -d '\r')
      dm[$common]=$(least "$(echo "$out" | field ms)" "${dm[$common]}")
      dp[$common]=$(echo "$out" | field peak_bytes)
    done
    size=$(( $(stat -c %s "$data/before.txt") + $(stat -c %s "$data/after.txt") ))
    echo "  $common entries in common ($size bytes of snapshots): best of 3 ${dm[$common]} ms, peak heap ${dp[$common]} bytes"
  done
  per100=$(awk -v a="${dm[100000]}" 'BEGIN { print a / 100000 }')
  per400=$(awk -v a="${dm[400000]}" 'BEGIN { print a / 400000 }')
  echo "  time per entry at 400,000 / at 100,000 = $(ratio "$per400" "$per100")  (goal ~1.00: linear)"
  echo "  peak heap at 400,000 / at 100,000      = $(ratio "${dp[400000]}" "${dp[100000]}")  (goal ~1.00: bounded by what was added)"
fi

# Named only, so that a bench without names measures what it always did.
if [[ $sections == *" preview-tree "* ]]; then
  echo "== the console's preview and run of a folder item over a tree of files, per file, on the NT and the 9x family =="
  product="$WINEPREFIX/drive_c/Program Files/Bench Product"
  python3 "$root/bench/make-data.py" backup "$data/tree.xml" 0
  # Wine runs a program as Windows 98 by its file name.
  cp -f "$bin/UninstallConsole.exe" "$bin/UninstallConsole98.exe"
  wine reg add 'HKCU\Software\Wine\AppDefaults\UninstallConsole98.exe' /v Version /d win98 /f >/dev/null 2>&1
  for count in 1000 4000; do
    rm -rf "$data/tree$count"; python3 "$root/bench/make-data.py" files "$data/tree$count" "$count"
  done
  for family in nt 9x; do
    exe=$bin/UninstallConsole.exe; [ $family = 9x ] && exe=$bin/UninstallConsole98.exe
    declare -A tp tr
    for count in 1000 4000; do
      tp[$count]=1e30 tr[$count]=1e30
      for round in 1 2 3; do
        rm -rf "$product"; mkdir -p "$product"; cp -a "$data/tree$count" "$product/data"
        timed wine "$exe" preview 'C:\bench\tree.xml'
        grep -q "removed: folder .*($count files, $((count / 100)) folders)" "$data/out.txt" ||
          { echo "  the preview foretold otherwise: $(grep -a 'folder' "$data/out.txt" | head -3)" >&2; exit 1; }
        tp[$count]=$(least "$ms" "${tp[$count]}")
        timed wine "$exe" run 'C:\bench\tree.xml'
        [ ! -e "$product/data" ] || { echo "  the run left the tree" >&2; exit 1; }
        tr[$count]=$(least "$ms" "${tr[$count]}")
      done
      echo "  $family, $count files, best of 3: preview ${tp[$count]} ms, run ${tr[$count]} ms"
    done
    pslope=$(slope 1000 "${tp[1000]}" 4000 "${tp[4000]}")
    rslope=$(slope 1000 "${tr[1000]}" 4000 "${tr[4000]}")
    echo "  $family per file: preview ${pslope} us, run ${rslope} us; preview / run = $(ratio "$pslope" "$rslope")  (goal <= 1.50)"
  done
  rm -rf "$product" "$bin/UninstallConsole98.exe"
  wine reg delete 'HKCU\Software\Wine\AppDefaults\UninstallConsole98.exe' /f >/dev/null 2>&1 || true
fi

rm -rf "$data"
