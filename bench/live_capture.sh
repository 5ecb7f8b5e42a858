#!/usr/bin/env bash
# Live capture beside tcpdump: in a network namespace of its own, a veth pair
# carries 60-byte frames from 100 stations (tools/frame_sender, four threads)
# for a few seconds at each rate, while the program measures on one end
# (analysis, analysis with ring capture on, monitor) and `tcpdump -w /dev/null`
# captures on the same end in the same run. One line per run:
#   rate mode run  offered  counted  lost(line)  tcpdump-dropped  cpu-s  ns/frame
# offered: what the interface's kernel counter received while the sender ran;
# counted: the frames of the saved .ALG (total) or .FLG (sum of the seconds);
# lost: the program's own "frames lost by the capture" line (0 when none);
# tcpdump-dropped: its "packets dropped by kernel"; cpu-s: the program's user
# and system time for the whole run, ns/frame: that, less the same mode's run
# on an idle wire (1 frame a second; start-up, ring and screens), over the
# frames offered.
# Then, per rate and mode, the share counted of the frames offered (lowest and
# highest of the runs) and the same for tcpdump.
#
#   bench/live_capture.sh [build dir] [runs] [seconds] [rates...]
# Rates are frames per second, 0 for the sender's maximum (default
# 20000 100000 300000 1000000 0). Root only; installs tcpdump if missing.
# Set TORMA_BIN to measure another build of the program beside this sender.
set -u
[ "$(id -u)" -eq 0 ] || { echo "live_capture: needs root"; exit 1; }
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
seconds=${3:-5}
shift 3 2> /dev/null || shift $#
rates=("$@")
[ ${#rates[@]} -gt 0 ] || rates=(20000 100000 300000 1000000 0)
torma=${TORMA_BIN:-$build/torma}
sender=$build/frame_sender
[ -x "$torma" ] && [ -x "$sender" ] || { echo "live_capture: build $build first"; exit 1; }
[ -x /usr/bin/time ] || { echo "live_capture: no /usr/bin/time (tools/setup.sh installs it)"; exit 1; }
if ! command -v tcpdump > /dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq tcpdump > /dev/null ||
    { echo "live_capture: no tcpdump"; exit 1; }
fi
tcpdump=$(command -v tcpdump)

ns="t11-bench-$$"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null; done
  wait 2> /dev/null
  ip netns del "$ns" 2> /dev/null
  [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
ip netns add "$ns" || exit 1
ip netns exec "$ns" sh -c 'echo 1 > /proc/sys/net/ipv6/conf/all/disable_ipv6;
                           echo 1 > /proc/sys/net/ipv6/conf/default/disable_ipv6' 2> /dev/null
ip -n "$ns" link add t11a type veth peer name t11b || exit 1
ip -n "$ns" link set t11a up && ip -n "$ns" link set t11b up || exit 1
rx() { ip netns exec "$ns" cat /sys/class/net/t11a/statistics/rx_packets; }
export TZ=UTC

# run RATE MODE N: one run; prints its line and appends "MODE RATE counted% tcpdump%".
run() {
  local rate=$1 mode=$2 n=$3 dir="$work/$2-$1-$3" keys
  mkdir -p "$dir"
  local steps=$((seconds + 3))
  case $mode in
    analysis) keys="F2 F1 text:started.txt wait:$steps F1 F5 Enter F8 F8" ;;
    ring) keys="F2 F1 F4 text:started.txt wait:$steps F1 F5 Enter F8 F8" ;;
    monitor) keys="F1 F1 text:started.txt wait:$steps F1 F5 Enter F8 F8" ;;
  esac
  ip netns exec "$ns" "$tcpdump" -i t11a -w /dev/null 2> "$dir/tcpdump.err" &
  local dump=$!
  pids+=("$dump")
  for _ in $(seq 100); do grep -q listening "$dir/tcpdump.err" 2> /dev/null && break; sleep 0.05; done
  (cd "$dir" && exec ip netns exec "$ns" /usr/bin/time -o cpu -f "%U %S" \
    "$torma" -i t11a --display none --keys "$keys") \
    > "$dir/stdout" 2> "$dir/stderr" &
  local prog=$!
  pids+=("$prog")
  for _ in $(seq 200); do [ -f "$dir/started.txt" ] && break; sleep 0.05; done
  sleep 0.3
  local before after
  before=$(rx)
  ip netns exec "$ns" "$sender" t11b "$rate" "$seconds" 4 100 60 > "$dir/sender" 2>&1
  sleep 0.2
  after=$(rx)
  wait "$prog" 2> /dev/null
  kill -INT "$dump" 2> /dev/null
  wait "$dump" 2> /dev/null
  local offered=$((after - before)) counted lost dropped
  if [ "$mode" = monitor ]; then
    # The figures are the interface's own counters (and a second's frames are
    # 16 bits in the .FLG): what matters is the processor time.
    counted=-
  else
    counted=$(tr -d '\r' < "$dir"/*.ALG 2> /dev/null | sed -n 9p | awk -F', ' '{ print $2 + 0 }')
  fi
  lost=$(awk '/frames lost by the capture/ { s += $1 } END { print s + 0 }' "$dir/stderr")
  dropped=$(awk '/dropped by kernel/ { print $1 }' "$dir/tcpdump.err")
  local cpus
  cpus=$(awk '{ printf "%.2f", $1 + $2 }' "$dir/cpu" 2> /dev/null)
  [ "$rate" = 1 ] && idle[$mode]=$cpus
  printf '%8s %-8s %d %9d %9s %9d %9s %6s %6s\n' "$rate" "$mode" "$n" "$offered" "${counted:-0}" \
    "$lost" "${dropped:-?}" "$cpus" \
    "$(awk -v c="$cpus" -v i="${idle[$mode]:-0}" -v f="$offered" -v r="$rate" \
      'BEGIN { if (f > 0 && r != 1) printf "%.0f", (c - i) * 1e9 / f; else print "-" }')"
  [ "$counted" = - ] && counted=$offered
  echo "$mode $rate $(awk -v c="${counted:-0}" -v f="$offered" 'BEGIN { printf "%.2f", f ? 100 * c / f : 100 }') \
$(awk -v d="${dropped:-0}" -v f="$offered" 'BEGIN { printf "%.2f", f ? 100 * (f - d) / f : 100 }')" >> "$work/shares"
  [ -n "${KEEP:-}" ] || rm -rf "$dir"
}

declare -A idle
echo "program: $torma"
printf '%8s %-8s %s %9s %9s %9s %9s %6s %6s\n' rate mode n offered counted lost tcpdump-dr cpu-s ns/fr
for mode in analysis ring monitor; do run 1 "$mode" 1; done
for rate in "${rates[@]}"; do
  for mode in analysis ring monitor; do
    for n in $(seq "$runs"); do run "$rate" "$mode" "$n"; done
  done
done
echo
echo "share counted of the frames offered, lowest - highest of $runs runs (program | tcpdump)"
for rate in "${rates[@]}"; do
  for mode in analysis ring monitor; do
    awk -v m="$mode" -v r="$rate" '$1 == m && $2 == r {
        if (n == 0 || $3 < lo) lo = $3; if (n == 0 || $3 > hi) hi = $3
        if (n == 0 || $4 < tlo) tlo = $4; if (n == 0 || $4 > thi) thi = $4; n++ }
      END { if (n) printf "%8s %-8s %6.2f - %6.2f %% | %6.2f - %6.2f %%\n", r, m, lo, hi, tlo, thi }' \
      "$work/shares"
  done
done
