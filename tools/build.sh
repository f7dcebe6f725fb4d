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

configure() { # dir, then cmake options
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$dir" -G "Unix Makefiles" -DEXPAT_SOURCE_DIR="$expat" "$@" >/dev/null
  fi
}

configure "$build/win32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-win32.cmake" \
  -DUNINSTALL_BIN_DIR="$build/bin"
cmake --build "$build/win32" -j "$jobs" -- --no-print-directory >/dev/null
cp "$root/config.xml" "$build/bin/config.xml" 2>/dev/null || true

if [ $native = 1 ] && [ -f "$root/tests/native/CMakeLists.txt" ]; then
  if [ ! -f "$build/native/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root/tests/native" -B "$build/native" -G "Unix Makefiles" \
      -DEXPAT_SOURCE_DIR="$expat" >/dev/null
  fi
  cmake --build "$build/native" -j "$jobs" -- --no-print-directory >/dev/null
fi

if [ $tests = 1 ]; then
  configure "$build/tests" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-posix.cmake" \
    -DUNINSTALL_BUILD_TESTS=ON -DUNINSTALL_TRACE=ON -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
    -DUNINSTALL_DELIVERED_BIN_DIR="$build/bin" -DUNINSTALL_NATIVE_DIR="$build/native" \
    -DUNINSTALL_WINE_ROOT="$build/wine"
  cmake --build "$build/tests" -j "$jobs" -- --no-print-directory >/dev/null
fi
