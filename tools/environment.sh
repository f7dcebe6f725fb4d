# Sourced first by test.sh, run.sh and bench/run.sh: what Wine and the tests take from the
# caller's environment is set here, so that a result never depends on the shell it came from.

# Wine stores a Windows file name on the host through the host's locale: under C or POSIX a name
# outside ASCII cannot be stored at all, and another language's locale changes the code page
# the programs see. Debian always has C.UTF-8.
export LC_ALL=C.UTF-8
unset LANGUAGE

# Wine names the user's profile (C:\users\NAME) and its shell folders after USER; the prefixes
# are made and used under the account's own name.
if account=$(id -un 2>/dev/null); then
  export USER=$account
fi

# Debian's Wine keeps its server's socket below TMPDIR and stops at once when it cannot make it
# there; a relative one would also name another folder after any cd. Without one, Wine and
# mktemp use /tmp.
case ${TMPDIR:-} in
  /*) { [ -d "$TMPDIR" ] && [ -w "$TMPDIR" ]; } || unset TMPDIR ;;
  *) unset TMPDIR ;;
esac

# The scripts and the tests choose these for every Wine run; a caller's would make a prefix
# refuse to start (WINEARCH) or load other libraries than a test expects (WINEDLLOVERRIDES).
unset WINEARCH WINEDLLOVERRIDES
