# Sourced: starts a private Xvfb on a free display and exports DISPLAY. Xvfb picks the display
# number itself, so two runs on one machine never collide, and a watcher stops it when the
# shell that sourced this ends, whatever traps that shell sets for itself.
xvfb_number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$xvfb_number_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$xvfb_number_file" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$xvfb_number_file")"
rm -f "$xvfb_number_file"
( owner=$$; while kill -0 "$owner" 2>/dev/null; do sleep 1; done; kill "$xvfb_pid" 2>/dev/null ) \
  >/dev/null 2>&1 </dev/null &
