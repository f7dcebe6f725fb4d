#!/usr/bin/env bash
# Makes Wine leave the named test programs' windows to themselves instead of to a window
# manager: without one (as under Xvfb) Wine waits two seconds for every managed window it hides.
set -euo pipefail
for program in "$@"; do
  wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$program.exe\\X11 Driver" /v Managed /d N /f >/dev/null
done
