#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine, from Debian's packages only.
# Idempotent: when everything is already there it only checks and returns.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# The download cache lives where git never sees it, below a home folder that really is one: a
# runner may start with HOME unset or naming a folder that does not exist, and then the build
# folder holds the cache instead.
usable_home() { [ -n "${1:-}" ] && [ -d "$1" ] && [ -w "$1" ]; }
if [ -n "${UNINSTALL_CACHE:-}" ]; then
  cache=$UNINSTALL_CACHE
elif usable_home "${HOME:-}"; then
  cache=$HOME/.cache/corvantis-uninstall
elif account_home=$(getent passwd "$(id -u)" | cut -d: -f6) && usable_home "$account_home"; then
  cache=$account_home/.cache/corvantis-uninstall
else
  cache=$(cd "$here" && mkdir -p "${UNINSTALL_BUILD_DIR:-build}" && cd "${UNINSTALL_BUILD_DIR:-build}" && pwd)/cache
fi

need_packages() {
  command -v i686-w64-mingw32-g++-win32 >/dev/null &&
  command -v i686-w64-mingw32-g++-posix >/dev/null &&
  command -v x86_64-w64-mingw32-g++-win32 >/dev/null &&
  command -v wine >/dev/null && dpkg -s wine32:i386 >/dev/null 2>&1 &&
  command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null &&
  command -v cmake >/dev/null && command -v clang++ >/dev/null &&
  dpkg -s libclang-rt-14-dev >/dev/null 2>&1 && dpkg -s dpkg-dev >/dev/null 2>&1 &&
  [ -d /usr/src/googletest ] && command -v xauth >/dev/null &&
  command -v makensis >/dev/null && dpkg -s nsis-doc >/dev/null 2>&1 && command -v wixl >/dev/null &&
  command -v python3 >/dev/null
}

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

if ! need_packages; then
  echo "setup: installing build and test packages" >&2
  as_root dpkg --add-architecture i386
  as_root apt-get update -q
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends \
    g++-mingw-w64-i686 gcc-mingw-w64-i686 g++-mingw-w64-x86-64-win32 wine wine32:i386 wine64 \
    xvfb xauth xdotool imagemagick \
    cmake make clang libclang-rt-14-dev googletest dpkg-dev xz-utils ca-certificates \
    nsis nsis-doc wixl python3
fi

# The checks of deploy/'s Ansible role: ansible-core's syntax check, ansible-lint, and Debian's
# ansible package for the ansible.windows collection the role's tasks name. Optional: where they
# cannot be had, that one test says it was skipped and everything else builds and runs.
need_ansible() {
  command -v ansible-playbook >/dev/null && command -v ansible-lint >/dev/null &&
  dpkg -s ansible >/dev/null 2>&1
}
if ! need_ansible; then
  echo "setup: installing ansible-core, ansible and ansible-lint for the deploy/ recipe checks" >&2
  { as_root apt-get update -q && DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q \
      --no-install-recommends ansible-core ansible ansible-lint; } >&2 ||
    echo "setup: ansible-core, ansible and ansible-lint could not be installed;" \
         "deploy_ansible_role will be skipped" >&2
fi

# Expat for the target comes from Debian's source package, with Debian's security patches applied.
# Debian's archive holds one version of a package per suite and replaces it with each update,
# so a fixed version stops downloading one day: the version taken is the one apt offers now. A
# tree the cache already holds stays in use while it is there, so that a build does not change
# under one's hands.
offered_versions() { # newest first; nothing when apt knows no source of expat
  local listing
  listing=$(apt-cache showsrc expat 2>/dev/null) || return 0
  printf '%s\n' "$listing" |
    awk 'BEGIN { RS = ""; FS = "\n" } $1 == "Package: expat" {
           for (i = 2; i <= NF; i++) if ($i ~ /^Version: /) print substr($i, 10) }' | sort -u -V -r
}
tree_version() { sed -n '1s/^expat (\([^)]*\)).*/\1/p' "$1/debian/changelog" 2>/dev/null; }

cached= cached_version=
for ready in "$cache"/*/.ready; do
  [ -f "$ready" ] || continue
  tree=${ready%/.ready}
  version=$(tree_version "$tree")
  [ -n "$version" ] || continue
  if [ -z "$cached" ] || dpkg --compare-versions "$version" gt "$cached_version"; then
    cached=$tree cached_version=$version
  fi
done
if [ -n "$cached" ]; then
  offered=$(offered_versions)
  offered=${offered%%$'\n'*}
  if [ -n "$offered" ] && dpkg --compare-versions "$offered" gt "$cached_version"; then
    echo "setup: building with the cached Expat $cached_version; Debian now offers $offered (remove $cached to take it)" >&2
  fi
  echo "$cached/expat"
  exit 0
fi

has_source_entry() {
  grep -rqsE '^(Types:.*deb-src|deb-src[[:space:]])' /etc/apt/sources.list /etc/apt/sources.list.d/
}
if [ -z "$(offered_versions)" ]; then
  if ! has_source_entry; then
    # The main archive only: a source entry for the security suite lists versions whose .dsc
    # the mirror does not serve, and then apt-get source fails.
    entry=/etc/apt/sources.list.d/corvantis-deb-src.sources
    echo "setup: adding Debian's source packages to apt's sources, system-wide: $entry" >&2
    first=$(awk 'BEGIN{RS=""} NR==1{print}' /etc/apt/sources.list.d/debian.sources)
    uris=$(printf '%s\n' "$first" | sed -n 's/^URIs: *//p')
    signed=$(printf '%s\n' "$first" | sed -n 's/^Signed-By: *//p')
    comps=$(printf '%s\n' "$first" | sed -n 's/^Components: *//p')
    printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: %s\nSigned-By: %s\n' \
      "$uris" "$comps" "$signed" | as_root tee "$entry" >/dev/null
  fi
  as_root apt-get update -q >&2
fi

# Newest first; an index older than the mirror may name a version the mirror no longer has, so
# once the versions it names all fail the index is fetched again.
download() { # into $cache/expat-dl; prints the version it fetched
  local version
  for version in $(offered_versions); do
    rm -rf "$cache/expat-dl"
    mkdir -p "$cache/expat-dl"
    if (cd "$cache/expat-dl" && apt-get source --download-only "expat=$version" >/dev/null 2>&1); then
      echo "$version"
      return 0
    fi
  done
  return 1
}
if ! version=$(download); then
  as_root apt-get update -q >&2
  version=$(download) || { echo "setup: no source package of expat could be downloaded" >&2; exit 1; }
fi
# apt checks what it downloads against the archive's index, whose signature it checked with the
# archive's key at its last update; checking the files here against that index once more makes
# the check visible, and leaves nothing for dpkg-source to check. dpkg-source would also look
# for the uploader's own signature of the .dsc, whose keys (debian-keyring) a build machine
# rarely has, and warn that it cannot: the archive's signature covers the same files.
indexed_sha256() { # "HASH  FILE" lines of the version's files, from apt's signed index
  apt-cache showsrc expat 2>/dev/null |
    awk -v version="$1" 'BEGIN { RS = ""; FS = "\n" } $1 == "Package: expat" {
      take = 0
      for (i = 2; i <= NF; i++) if ($i == "Version: " version) take = 1
      if (!take) next
      for (i = 2; i <= NF; i++) {
        if ($i ~ /^Checksums-Sha256:/) { inside = 1; continue }
        if (inside && $i ~ /^ /) { split($i, field, " "); print field[1] "  " field[3] }
        else inside = 0
      }
      exit }'
}
sums=$(indexed_sha256 "$version")
files=$(cd "$cache/expat-dl" && ls)
if [ -z "$sums" ] || [ "$(printf '%s\n' "$sums" | awk '{ print $2 }' | sort)" != "$(printf '%s\n' "$files" | sort)" ] ||
   ! (cd "$cache/expat-dl" && printf '%s\n' "$sums" | sha256sum --check --quiet --strict >/dev/null 2>&1); then
  echo "setup: the downloaded source of expat $version does not match the archive's signed index" >&2
  rm -rf "$cache/expat-dl"
  exit 1
fi
echo "setup: the source of expat $version matches the SHA-256 sums of the archive's signed index" >&2
expat_src="$cache/expat-$version"
echo "setup: Expat $version from Debian's source package, unpacked with its patches into $expat_src" >&2
rm -rf "$expat_src"
(cd "$cache/expat-dl" && dpkg-source --no-check -x ./*.dsc "$expat_src" >/dev/null)
# Debian's backport tests "#if XML_DTD == 1"; CMake's bare defines would not satisfy it.
sed -i -e 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' \
       -e 's/^#cmakedefine XML_NS$/#cmakedefine XML_NS 1/' "$expat_src/expat/expat_config.h.cmake"
touch "$expat_src/.ready"
echo "$expat_src/expat"
