# Sourced: starts a private Xvfb on a free display, exports DISPLAY, and stops it when the shell
# exits. Xvfb picks the display number itself, so two runs on one machine never collide.
xvfb_number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$xvfb_number_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$xvfb_number_file" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$xvfb_number_file")"
rm -f "$xvfb_number_file"
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
