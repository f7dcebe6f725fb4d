#!/usr/bin/env bash
# Benchmarks under Wine, each against a baseline measured in the same run on the same data:
# folder removal, script loading, and a whole run over many items. Not part of ./test.sh.
# Usage: bench/run.sh   (UNINSTALL_BUILD_DIR picks the build folder, as for tools/build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$root" && mkdir -p "${UNINSTALL_BUILD_DIR:-build}" && cd "${UNINSTALL_BUILD_DIR:-build}" && pwd)
tree=$build/bench
bin=$tree/bin
expat=$("$root/tools/setup.sh" | tail -1)

# The delivered configuration (Win32 threads, tracing off), with the benchmark programs added.
if [ ! -f "$tree/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$tree" -G "Unix Makefiles" -DEXPAT_SOURCE_DIR="$expat" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-win32.cmake" -DUNINSTALL_BUILD_BENCH=ON \
    -DUNINSTALL_BIN_DIR="$bin" >/dev/null
fi
cmake --build "$tree" -j "$(nproc)" --target BenchDelDir BenchBareRemoval BenchScriptLoad BenchRun \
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
rm -rf "$data"
