#!/usr/bin/env bash
# Fails when a program imports a library that Windows might take from somewhere other than the
# system folder. Only libraries Windows always maps from there (its known libraries) may be
# imported: any other is resolved before the program's first instruction, so the program could
# not restrict the search in time and a copy planted beside it would run instead.
# Usage: static-imports.sh EXE...
set -u
objdump=$(command -v i686-w64-mingw32-objdump || command -v objdump)
known='^(kernel32|user32|gdi32|advapi32|shell32|shlwapi|ole32|oleaut32|msvcrt|comdlg32|rpcrt4|ntdll)\.dll$'
status=0
for exe in "$@"; do
  if [ ! -f "$exe" ]; then
    echo "$exe: missing"; status=1; continue
  fi
  dlls=$("$objdump" -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
  if [ -z "$dlls" ]; then
    echo "$exe: no import table read"; status=1; continue
  fi
  offenders=$(printf '%s\n' "$dlls" | grep -vE "$known")
  if [ -n "$offenders" ]; then
    echo "$exe imports libraries Windows may take from the program's folder:" $offenders
    status=1
  else
    echo "$exe imports only known system libraries:" $dlls
  fi
done
exit $status
