# Sourced by the window tests and benches: a virtual X server of the script's
# own, on a display number the server picks itself.
#
# start_x_server DIR WIDTHxHEIGHT: starts Xvfb (stopping one this script
# started before), keeps its log in DIR/xvfb.log, sets xvfb_pid and exports
# DISPLAY. Returns 1, with the log on standard error, when the server doesn't
# come up. The caller's cleanup kills $xvfb_pid.
start_x_server() {
  local dir=$1
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2> /dev/null
    wait "$xvfb_pid" 2> /dev/null
  fi
  rm -f "$dir/display"
  Xvfb -displayfd 3 -screen 0 "${2}x24" -nolisten tcp 3> "$dir/display" 2> "$dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    sleep 0.05
  done
  if [ ! -s "$dir/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$dir/display")"
}
