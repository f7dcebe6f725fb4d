# Sourced: configure_tree DIR SOURCE [CMAKE OPTIONS...] configures a CMake build folder once, and
# again from an empty folder whenever the options differ from the ones it was configured with.
# Configuring over an existing cache keeps every entry no longer passed, cannot change the
# toolchain, and can keep objects built from another Expat tree whose files are older than them.
configure_tree() {
  local dir=$1 source=$2
  shift 2
  local wanted
  wanted=$(printf '%s\n' "$source" "$@")
  if [ -f "$dir/CMakeCache.txt" ] && [ "$(cat "$dir/.configured-with" 2>/dev/null)" = "$wanted" ]; then
    return 0
  fi
  if [ -d "$dir" ]; then
    echo "build: $dir was configured with other options (or not to its end): configuring it afresh" >&2
    rm -rf "$dir"
  fi
  echo "build: configuring $dir" >&2
  cmake -S "$source" -B "$dir" -G "Unix Makefiles" "$@" >/dev/null
  printf '%s\n' "$wanted" >"$dir/.configured-with"
}
