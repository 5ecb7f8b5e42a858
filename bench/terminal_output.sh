#!/usr/bin/env bash
# What the terminal display costs: bytes written to the terminal per second
# and processor time, on the demo source in a tmux pane of 80 x 25, for the
# idle main menu, a monitor measurement and an analysis measurement; then the
# same measurements with no display, for the system's own share of the time.
#   bench/terminal_output.sh [build/torma] [seconds]
set -eu
torma=$(realpath "${1:-build/torma}")
seconds=${2:-10}
command -v tmux > /dev/null || { echo "tmux is not installed"; exit 1; }
export LC_ALL=C.UTF-8
work=$(mktemp -d)
sock="$work/tmux"
cleanup() {
  tmux -S "$sock" kill-server 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cat > "$work/run.sh" << 'EOF'
#!/bin/sh
cd "$1" || exit 1
echo $$ > pid
exec "$TORMA" --display terminal --driver demo
EOF
tmux -S "$sock" -f /dev/null new-session -d -s b -x 80 -y 25 \
  "env TORMA='$torma' COLORTERM=truecolor sh '$work/run.sh' '$work'"
tmux -S "$sock" pipe-pane -o -t b 'cat >> '"'$work/out'"

shows() { tmux -S "$sock" capture-pane -p -t b | grep -qF "$1"; }
wait_shows() {
  for _ in $(seq 100); do
    shows "$1" && return 0
    sleep 0.1
  done
  return 1
}
key() { tmux -S "$sock" send-keys -t b "$@"; }

wait_shows "MACｱﾄﾞﾚｽ" || { echo "the main menu did not appear"; exit 1; }
pid=$(cat "$work/pid")
hz=$(getconf CLK_TCK)

measure() {  # what
  sleep 1
  local ticks0 ticks1 bytes0 bytes1 t0 t1
  ticks0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  bytes0=$(stat -c %s "$work/out")
  t0=$(date +%s.%N)
  sleep "$seconds"
  ticks1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  bytes1=$(stat -c %s "$work/out")
  t1=$(date +%s.%N)
  awk -v what="$1" -v b=$((bytes1 - bytes0)) -v t=$((ticks1 - ticks0)) -v hz="$hz" \
    -v s="$t0" -v e="$t1" 'BEGIN {
      printf "%-28s %8.0f bytes/s to the terminal, %5.1f%% of one core (%.1f s)\n",
             what, b / (e - s), 100 * t / hz / (e - s), e - s }'
}

first=$(stat -c %s "$work/out")
echo "first full screen: $first bytes"
measure "idle main menu"

key F1
if wait_shows "モニタモード"; then
  key F1
  wait_shows "ストップ" || true
  measure "monitor measurement"
  key F1
  wait_shows "測定開始" || true
  key F8
  wait_shows "MACｱﾄﾞﾚｽ" || true
else
  echo "monitor mode shows no screen yet: not measured"
fi

key F2
if wait_shows "解析モード"; then
  key F1
  wait_shows "ストップ" || true
  measure "analysis measurement"
  key F1
  wait_shows "測定開始" || true
  key F8
  wait_shows "MACｱﾄﾞﾚｽ" || true
else
  echo "analysis mode shows no screen yet: not measured"
fi
key F8

# The same without a display, driven by key scripts.
baseline() {  # what keys-before
  local p ticks0 ticks1 t0 t1
  (cd "$work" && exec "$torma" --display none --driver demo \
    --keys "$2 wait:$((seconds + 4)) F1 F8 F8" > /dev/null 2>&1) &
  p=$!
  sleep 3
  ticks0=$(awk '{ print $14 + $15 }' "/proc/$p/stat")
  t0=$(date +%s.%N)
  sleep "$seconds"
  ticks1=$(awk '{ print $14 + $15 }' "/proc/$p/stat")
  t1=$(date +%s.%N)
  awk -v what="$1" -v t=$((ticks1 - ticks0)) -v hz="$hz" -v s="$t0" -v e="$t1" \
    'BEGIN { printf "%-28s %5.1f%% of one core without a display\n", what, 100 * t / hz / (e - s) }'
  kill -INT "$p" 2> /dev/null || true
  wait "$p" 2> /dev/null || true
}
sleep 1
baseline "monitor measurement" "F1 F1"
baseline "analysis measurement" "F2 F1"
