#!/usr/bin/env bash
# Processor time that the idle main menu takes in the SDL window, under a
# virtual X server, over a number of seconds (10 unless given).
#   bench/sdl_idle_cpu.sh [build/torma] [seconds]
set -eu
torma=${1:-build/torma}
seconds=${2:-10}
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

Xvfb -displayfd 3 -screen 0 1400x1100x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"

"$torma" --driver demo --display sdl > /dev/null 2>&1 &
torma_pid=$!
sleep 2  # start-up and the first present

ticks() {  # user + system time of the process, in clock ticks
  awk '{ print $14 + $15 }' "/proc/$torma_pid/stat"
}
hz=$(getconf CLK_TCK)
before=$(ticks)
start=$(date +%s.%N)
sleep "$seconds"
after=$(ticks)
end=$(date +%s.%N)
awk -v t=$((after - before)) -v hz="$hz" -v s="$start" -v e="$end" \
  'BEGIN { printf "idle main menu in the SDL window: %.1f%% of one core over %.1f s\n", 100 * t / hz / (e - s), e - s }'
kill -INT "$torma_pid"
wait "$torma_pid" 2> /dev/null || true
torma_pid=""
