#!/usr/bin/env bash
# Configures and builds the two trees from the same sources: the delivered program (Win32 thread
# model, into $BUILD/bin) and the test programs (POSIX thread model, into $BUILD/tests/bin),
# plus the native sanitizer and fuzzing build of the portable code when asked with --native.
# Usage: tools/build.sh EXPAT_SOURCE_DIR [--tests] [--native]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$root" && mkdir -p "${UNINSTALL_BUILD_DIR:-build}" && cd "${UNINSTALL_BUILD_DIR:-build}" && pwd)
expat=${1:?usage: tools/build.sh EXPAT_SOURCE_DIR [--tests] [--native]}
shift
tests=0 native=0
for arg in "$@"; do
  case $arg in --tests) tests=1 ;; --native) native=1 ;; *) echo "unknown option $arg" >&2; exit 2 ;; esac
done
jobs=$(nproc)
source "$root/tools/configure.sh"

# build_tree DIR WHAT: builds a configured tree; once something is compiled, says what is being
# built and then how far it got, from the build tool's own percentages, about every tenth.
build_tree() {
  local dir=$1 what=$2
  cmake --build "$dir" -j "$jobs" -- --no-print-directory |
    awk -v what="$what" '
      /^\[ *[0-9]+%\] (Building|Linking)/ {
        percent = substr($0, 2, index($0, "%") - 2) + 0
        if (!started) { print "build: " what " (" $0 ")"; started = 1; shown = percent; fflush() }
        else if (percent >= shown + 10) { print "build: " what ", " percent "%"; shown = percent; fflush() }
      }
      END { if (started) print "build: " what ", done" }' >&2
}

configure_tree "$build/win32" "$root" -DEXPAT_SOURCE_DIR="$expat" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-win32.cmake" -DUNINSTALL_BIN_DIR="$build/bin"
build_tree "$build/win32" "the programs"
cp "$root/config.xml" "$build/bin/config.xml"

if [ $native = 1 ] && [ -f "$root/tests/native/CMakeLists.txt" ]; then
  configure_tree "$build/native" "$root/tests/native" -DEXPAT_SOURCE_DIR="$expat" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  build_tree "$build/native" "the native sanitizer and fuzzing build"
fi

if [ $tests = 1 ]; then
  configure_tree "$build/tests" "$root" -DEXPAT_SOURCE_DIR="$expat" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-posix.cmake" \
    -DUNINSTALL_BUILD_TESTS=ON -DUNINSTALL_TRACE=ON -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
    -DUNINSTALL_DELIVERED_BIN_DIR="$build/bin" -DUNINSTALL_NATIVE_DIR="$build/native" \
    -DUNINSTALL_WINE_ROOT="$build/wine"
  build_tree "$build/tests" "the test programs"
fi
