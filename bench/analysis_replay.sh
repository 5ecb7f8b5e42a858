#!/usr/bin/env bash
# Speed of a whole analysis measurement over a large capture, headless and in
# lockstep, beside the bare libpcap read loop over the same file in the same
# run; then the processor time that an analysis measurement takes on an idle
# wire.
#   bench/analysis_replay.sh [build dir] [frames] [stations] [idle seconds]
set -eu
build=${1:-build}
frames=${2:-1048576}
stations=${3:-300}
seconds=${4:-10}
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
work=$(mktemp -d)
torma_pid=""
cleanup() {
  [ -n "$torma_pid" ] && kill "$torma_pid" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
hz=$(getconf CLK_TCK)

capture="$work/large.pcap"
python3 "$here/tools/make_large_capture.py" "$capture" "$frames" "$stations" 14000
echo "capture: $frames frames, $stations stations, $(du -m "$capture" | cut -f1) MB"
cat "$capture" > /dev/null  # into the page cache for both readers

bare=$("$build/bare_pcap_loop" "$capture")
echo "bare libpcap loop: $bare"

# The whole program: start-up, F2, a measurement over the whole capture in
# lockstep (every whole second waits for its step), the end of the
# measurement with the names, the save, F8 twice. The same run over a
# capture of a few frames gives the fixed part (start-up, beeps, message
# box), which is taken off for the net rate.
replay() {  # replay CAPTURE DIR: prints the wall seconds
  mkdir -p "$2"
  local start end
  start=$(date +%s.%N)
  (cd "$2" && exec "$build/torma" -r "$1" --speed lockstep --display none \
      --keys "F2 F1 eof F1 F5 Enter F8 F8") > /dev/null 2> "$2/stderr"
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}
small="$work/small.pcap"
python3 "$here/tools/make_large_capture.py" "$small" 3000 30 1000
fixed=$(replay "$small" "$work/small")
whole=$(replay "$capture" "$work/large")
alg=$(ls "$work"/large/*.ALG)
total=$(iconv -f CP932 -t UTF-8 "$alg" | awk -F', ' '/^合計フレーム数/ { print $2 }' | tr -d '\r')
elapsed=$(iconv -f CP932 -t UTF-8 "$alg" | awk -F', ' '/^測定時間/ { print $2 }' | tr -d '\r')
awk -v n="$total" -v w="$whole" -v f="$fixed" -v sec="$elapsed" 'BEGIN {
  printf "analysis replay, lockstep, headless: %d frames (%d s of capture) in %.2f s, %.0f frames per second\n", n, sec, w, n / w
  printf "  without the fixed %.2f s of a 3000-frame run (start-up, beeps, message box): %.0f frames per second\n", f, n / (w - f) }'

# An idle wire: a short capture played at its own pace; once it has played
# out the driver stays resident with nothing on the wire. The analysis menu
# alone is measured too: both poll the keyboard, which idles up to 1 ms a poll.
idle() {
  local label=$1 keys=$2
  (cd "$work" && exec "$build/torma" --driver "file:${TORMA_CAPTURES:-$here/tests/captures}/snap-arp.pcap" \
      --display none --keys "$keys") > /dev/null 2> "$work/stderr" &
  torma_pid=$!
  sleep 3
  local before after start end
  before=$(awk '{ print $14 + $15 }' "/proc/$torma_pid/stat")
  start=$(date +%s.%N)
  sleep "$seconds"
  after=$(awk '{ print $14 + $15 }' "/proc/$torma_pid/stat")
  end=$(date +%s.%N)
  awk -v t=$((after - before)) -v hz="$hz" -v s="$start" -v e="$end" -v l="$label" \
    'BEGIN { printf "%s, idle wire, headless: %.1f%% of one core over %.1f s\n", l, 100 * t / hz / (e - s), e - s }'
  kill -INT "$torma_pid"
  wait "$torma_pid" 2> /dev/null || true
  torma_pid=""
}
idle "analysis measurement" "F2 F1 wait:100000"
idle "analysis menu (no measurement)" "F2 wait:100000"
