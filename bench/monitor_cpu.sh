#!/usr/bin/env bash
# Processor time that a running monitor measurement takes on an idle wire,
# headless and in the SDL window under a virtual X server, and the time of
# one per-second step (drawing included) from the step benchmark.
#   bench/monitor_cpu.sh [build dir] [seconds] [source]
# The wire is by default a short capture played at its own pace: once it has
# played out the driver stays resident with nothing on the wire. Another
# source can be named as for --driver (e.g. test: a driver without a thread).
set -eu
build=${1:-build}
seconds=${2:-10}
torma="$(cd "$build" && pwd)/torma"
source=${3:-file:${TORMA_CAPTURES:-$(cd "$(dirname "$0")/.." && pwd)/tests/captures}/snap-arp.pcap}
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tests/support/x_server.sh"
work=$(mktemp -d)
xvfb_pid=""
torma_pid=""
cleanup() {
  [ -n "$torma_pid" ] && kill "$torma_pid" 2> /dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
hz=$(getconf CLK_TCK)

ticks() {  # user + system time of the process, in clock ticks
  awk '{ print $14 + $15 }' "/proc/$torma_pid/stat"
}

# measure DISPLAY LABEL [typed]: main menu F1, measurement F1, then the
# measurement runs on. The keys come from a key script, or with "typed" are
# typed into the window (a key script makes the keyboard poll wait less).
measure() {
  local display=$1 label=$2 typed=${3:-}
  local keys=(--keys "F1 F1 wait:100000")
  [ -n "$typed" ] && keys=()
  (cd "$work" && exec "$torma" --driver "$source" --display "$display" "${keys[@]}") \
    > /dev/null 2> "$work/stderr" &
  torma_pid=$!
  if [ -n "$typed" ]; then
    local window
    window=$(timeout 10 xdotool search --sync --class torma | head -n 1)
    xdotool mousemove --window "$window" 40 40
    sleep 1
    xdotool key F1
    sleep 0.5
    xdotool key F1
  fi
  sleep 3  # start-up, the capture's few frames, the measurement under way
  local before after start end
  before=$(ticks)
  start=$(date +%s.%N)
  sleep "$seconds"
  after=$(ticks)
  end=$(date +%s.%N)
  awk -v t=$((after - before)) -v hz="$hz" -v s="$start" -v e="$end" -v l="$label" \
    'BEGIN { printf "monitor measurement, idle wire, %s: %.1f%% of one core over %.1f s\n", l, 100 * t / hz / (e - s), e - s }'
  kill -INT "$torma_pid"
  wait "$torma_pid" 2> /dev/null || true
  torma_pid=""
}

measure none "headless"

if command -v Xvfb > /dev/null; then
  start_x_server "$work" 1400x1100 || exit 1
  measure sdl "SDL window (Xvfb), key script"
  if command -v xdotool > /dev/null; then
    measure sdl "SDL window (Xvfb), keys typed" typed
  fi
else
  echo "no Xvfb: window not measured"
fi

if [ -x "$build/monitor_step_bench" ]; then
  "$build/monitor_step_bench" --benchmark_min_time=0.5 2> /dev/null | grep BM_ || true
else
  echo "no $build/monitor_step_bench: step not measured"
fi
