#!/usr/bin/env bash
# The processor share of an idle run on the demo wire: the main menu, an
# analysis measurement and a monitor measurement, headless, in the terminal
# (a tmux pane) and in the window (under a virtual X server), each measured
# over the given seconds after three seconds to settle. The share is the run
# time of all the program's threads (/proc/PID/task/*/schedstat, in
# nanoseconds) over the wall time; voluntary context switches a second show
# how often it wakes.
#   bench/idle_share.sh [build dir] [seconds, 30] [displays: none terminal sdl]
set -u
build=$(cd "${1:-build}" && pwd)
seconds=${2:-30}
shift 2 2> /dev/null || shift $#
displays=("$@")
[ ${#displays[@]} -eq 0 ] && displays=(none terminal sdl)
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tests/support/x_server.sh"
work=$(mktemp -d)
session="torma-idle-$$"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  tmux kill-session -t "$session" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if [[ " ${displays[*]} " == *" sdl "* ]]; then
  if command -v Xvfb > /dev/null; then
    start_x_server "$work" 1400x1100 || exit 1
  else
    echo "no Xvfb: the window is left out" >&2
    displays=("${displays[@]/sdl/}")
  fi
fi
if [[ " ${displays[*]} " == *" terminal "* ]] && ! command -v tmux > /dev/null; then
  echo "no tmux: the terminal is left out" >&2
  displays=("${displays[@]/terminal/}")
fi

run_ns() {  # PID: run time of all its threads
  local total=0 run rest
  for f in /proc/"$1"/task/*/schedstat; do
    read -r run rest < "$f" 2> /dev/null && total=$((total + run))
  done
  echo "$total"
}
switches() {  # PID: voluntary context switches of all its threads
  local total=0 f
  for f in /proc/"$1"/task/*/status; do
    total=$((total + $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$f" 2> /dev/null || echo 0)))
  done
  echo "$total"
}
measure() {  # LABEL DISPLAY KEYS
  local command="cd '$work' && echo \$\$ > '$work/pid' && exec '$build/torma' --driver demo \
--display $2 --keys '$3' 2> '$work/stderr'"
  local child=""
  rm -f "$work/pid"
  if [ "$2" = terminal ]; then
    tmux new-session -d -s "$session" -x 100 -y 40 "$command"
  else
    bash -c "$command" > /dev/null &
    child=$!
  fi
  for _ in $(seq 100); do [ -s "$work/pid" ] && break; sleep 0.05; done
  local pid
  pid=$(cat "$work/pid")
  sleep 3
  local run0 sw0 t0 run1 sw1 t1
  run0=$(run_ns "$pid"); sw0=$(switches "$pid"); t0=$(date +%s%N)
  sleep "$seconds"
  run1=$(run_ns "$pid"); sw1=$(switches "$pid"); t1=$(date +%s%N)
  awk -v r=$((run1 - run0)) -v w=$((sw1 - sw0)) -v t=$((t1 - t0)) -v l="$1" -v d="$2" 'BEGIN {
    printf "idle, %s, %s: %.2f%% of one core, %.0f wake-ups a second, over %.0f s\n",
      l, d, 100 * r / t, w * 1e9 / t, t / 1e9 }'
  kill -TERM "$pid" 2> /dev/null
  tmux kill-session -t "$session" 2> /dev/null
  [ -n "$child" ] && wait "$child" 2> /dev/null
}
for display in "${displays[@]}"; do
  [ -z "$display" ] && continue
  measure "main menu" "$display" "wait:100000"
  measure "analysis measurement" "$display" "F2 F1 wait:100000"
  measure "monitor measurement" "$display" "F1 F1 wait:100000"
done
