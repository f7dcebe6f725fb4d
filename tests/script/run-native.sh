#!/usr/bin/env bash
# Runs one program of the native sanitizer build; any sanitizer report makes it fail.
set -euo pipefail
program=$1; shift
if [ ! -x "$program" ]; then
  echo "native build missing: $program (build with tools/build.sh --native)" >&2
  exit 77
fi
[ -n "${UNINSTALL_FUZZ_WORK:-}" ] && mkdir -p "$UNINSTALL_FUZZ_WORK/corpus"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
exec "$program" "$@"
