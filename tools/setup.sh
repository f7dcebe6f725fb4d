#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine, from Debian's packages only.
# Idempotent: when everything is already there it only checks and returns.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${UNINSTALL_CACHE:-$HOME/.cache/corvantis-uninstall}
expat_version=2.5.0-1+deb12u2

need_packages() {
  command -v i686-w64-mingw32-g++-win32 >/dev/null &&
  command -v i686-w64-mingw32-g++-posix >/dev/null &&
  command -v x86_64-w64-mingw32-g++-win32 >/dev/null &&
  command -v wine >/dev/null && dpkg -s wine32:i386 >/dev/null 2>&1 &&
  command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null &&
  command -v cmake >/dev/null && command -v clang++ >/dev/null &&
  dpkg -s libclang-rt-14-dev >/dev/null 2>&1 && dpkg -s dpkg-dev >/dev/null 2>&1 &&
  [ -d /usr/src/googletest ] && command -v xauth >/dev/null
}

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

if ! need_packages; then
  echo "setup: installing build and test packages" >&2
  as_root dpkg --add-architecture i386
  as_root apt-get update -q
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends \
    g++-mingw-w64-i686 gcc-mingw-w64-i686 g++-mingw-w64-x86-64-win32 wine wine32:i386 wine64 \
    xvfb xauth xdotool imagemagick \
    cmake make clang libclang-rt-14-dev googletest dpkg-dev xz-utils ca-certificates
fi

# Expat for the target comes from Debian's source package, with Debian's security patches applied.
expat_src="$cache/expat-src"
if [ ! -f "$expat_src/.ready" ]; then
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ /etc/apt/sources.list 2>/dev/null; then
    first=$(awk 'BEGIN{RS=""} NR==1{print}' /etc/apt/sources.list.d/debian.sources)
    uris=$(printf '%s\n' "$first" | sed -n 's/^URIs: *//p')
    signed=$(printf '%s\n' "$first" | sed -n 's/^Signed-By: *//p')
    comps=$(printf '%s\n' "$first" | sed -n 's/^Components: *//p')
    printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: %s\nSigned-By: %s\n' \
      "$uris" "$comps" "$signed" | as_root tee /etc/apt/sources.list.d/corvantis-deb-src.sources >/dev/null
    as_root apt-get update -q
  fi
  rm -rf "$cache/expat-dl" "$expat_src"
  mkdir -p "$cache/expat-dl"
  (cd "$cache/expat-dl" && apt-get source --download-only "expat=$expat_version" >/dev/null)
  (cd "$cache/expat-dl" && dpkg-source -x ./*.dsc "$expat_src" >/dev/null)
  # Debian's backport tests "#if XML_DTD == 1"; CMake's bare defines would not satisfy it.
  sed -i -e 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' \
         -e 's/^#cmakedefine XML_NS$/#cmakedefine XML_NS 1/' "$expat_src/expat/expat_config.h.cmake"
  touch "$expat_src/.ready"
fi
echo "$expat_src/expat"
