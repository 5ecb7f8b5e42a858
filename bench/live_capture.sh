#!/usr/bin/env bash
# Live capture beside tcpdump: in a network namespace of its own, a veth pair
# carries 60-byte frames from 100 stations (tools/frame_sender, four threads)
# for a few seconds at each rate. Each rate is run with no reader, with
# `tcpdump -w /dev/null` alone, and with the program alone in each of its modes
# (analysis, analysis with ring capture on, monitor), so that the rate the
# sender reaches shows what each reader costs the wire. One line per run:
#   rate reader run  sent/s  offered  counted  lost  cpu-us  ns/frame
# sent/s: the rate the sender reached (its own count over its own time);
# offered: what the interface's kernel counter received while the sender ran;
# counted: the frames of the saved .ALG (total) or, in monitor mode, of the
# .FLG (sum of the seconds), which must equal the frames offered (a line "MISMATCH" says when not);
# lost: the program's own "frames lost by the capture" line, or tcpdump's
# "packets dropped by kernel"; cpu-us: the reader's user and system time for
# the whole run in microseconds; ns/frame: that, less the same reader's least
# run on an idle wire (1 frame a second; start-up, ring and screens), over the
# frames offered. With POLLS=1 each reader runs under strace -c -f and its poll()
# calls are shown as "polls=N" at the end of its line (strace adds its own
# cost to the processor time of those runs).
# Then, per rate, the rate the sender reached with each reader and with none
# (lowest and highest of the runs), and the share of the frames offered that
# each reader counted.
#
#   bench/live_capture.sh [build dir] [runs] [seconds] [rates...]
# Rates are frames per second, 0 for the sender's maximum (default
# 20000 100000 300000 1000000 0). Root only; installs tcpdump if missing.
# Set TORMA_BIN to measure another build of the program beside this sender,
# READERS to name the readers (default "analysis ring monitor tcpdump").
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
command -v python3 > /dev/null || { echo "live_capture: no python3"; exit 1; }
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
# cputime FILE COMMAND...: runs COMMAND and writes its children's user and
# system time in microseconds to FILE (time(1) counts only hundredths).
cat > "$work/cputime.py" <<'PY'
import os, sys
pid = os.fork()
if pid == 0:
    os.execvp(sys.argv[2], sys.argv[2:])
_, status, usage = os.wait4(pid, 0)
with open(sys.argv[1], 'w') as out:
    out.write('%d\n' % round((usage.ru_utime + usage.ru_stime) * 1e6))
sys.exit(os.waitstatus_to_exitcode(status) & 0xFF)
PY
trap 'exit 130' INT TERM
ip netns add "$ns" || exit 1
ip netns exec "$ns" sh -c 'echo 1 > /proc/sys/net/ipv6/conf/all/disable_ipv6;
                           echo 1 > /proc/sys/net/ipv6/conf/default/disable_ipv6' 2> /dev/null
ip -n "$ns" link add t11a type veth peer name t11b || exit 1
ip -n "$ns" link set t11a up && ip -n "$ns" link set t11b up || exit 1
rx() { ip netns exec "$ns" cat /sys/class/net/t11a/statistics/rx_packets; }
export TZ=UTC

readers=(${READERS:-analysis ring monitor tcpdump})

# run RATE READER N: one run; prints its line and appends
# "READER RATE sent/s counted%".
run() {
  local rate=$1 reader=$2 n=$3 dir="$work/$2-$1-$3" keys reader_pid=
  mkdir -p "$dir"
  local steps=$((seconds + 3)) trace=()
  [ -n "${POLLS:-}" ] && [ "$reader" != none ] && trace=(strace -c -f -e trace=poll,ppoll -o "$dir/strace")
  case $reader in
    analysis) keys="F2 F1 text:started.txt wait:$steps F1 F5 Enter F8 F8" ;;
    ring) keys="F2 F1 F4 text:started.txt wait:$steps F1 F5 Enter F8 F8" ;;
    monitor) keys="F1 F1 text:started.txt wait:$steps F1 F5 Enter F8 F8" ;;
  esac
  case $reader in
    tcpdump)
      ip netns exec "$ns" python3 "$work/cputime.py" "$dir/cpu" "${trace[@]}" \
        "$tcpdump" -i t11a -w /dev/null 2> "$dir/tcpdump.err" &
      reader_pid=$!
      pids+=("$reader_pid")
      for _ in $(seq 100); do grep -q listening "$dir/tcpdump.err" 2> /dev/null && break; sleep 0.05; done
      ;;
    none) ;;
    *)
      (cd "$dir" && exec ip netns exec "$ns" python3 "$work/cputime.py" cpu "${trace[@]}" \
        "$torma" -i t11a --display none --keys "$keys") \
        > "$dir/stdout" 2> "$dir/stderr" &
      reader_pid=$!
      pids+=("$reader_pid")
      for _ in $(seq 200); do [ -f "$dir/started.txt" ] && break; sleep 0.05; done
      ;;
  esac
  sleep 0.3
  local before after
  before=$(rx)
  ip netns exec "$ns" "$sender" t11b "$rate" "$seconds" 4 100 60 > "$dir/sender" 2>&1
  sleep 0.2
  after=$(rx)
  if [ "$reader" = tcpdump ]; then
    # tcpdump runs under the timer (and strace): the signal goes to its own
    # process, found by walking down from the one started here.
    local p=$reader_pid
    for _ in 1 2 3 4; do
      [ "$(cat /proc/"$p"/comm 2> /dev/null)" = tcpdump ] && break
      p=$(pgrep -P "$p" | head -n 1)
      [ -n "$p" ] || break
    done
    [ -n "$p" ] && kill -INT "$p" 2> /dev/null
  fi
  [ -n "$reader_pid" ] && wait "$reader_pid" 2> /dev/null
  local offered=$((after - before)) counted=- lost=- sent note=
  sent=$(sed -n 's/.* rate=\([0-9]*\).*/\1/p' "$dir/sender")
  case $reader in
    analysis | ring)
      counted=$(tr -d '\r' < "$dir"/*.ALG 2> /dev/null | sed -n 9p | awk -F', ' '{ print $2 + 0 }')
      lost=$(awk '/frames lost by the capture/ { s += $1 } END { print s + 0 }' "$dir/stderr")
      ;;
    monitor)
      # The figures are the interface's own counters: the seconds of the .FLG.
      counted=$(tail -n +8 "$dir"/*.FLG 2> /dev/null | tr -d '\r' | awk -F', ' '{ f += $2 } END { print f + 0 }')
      lost=$(awk '/frames lost by the capture/ { s += $1 } END { print s + 0 }' "$dir/stderr")
      ;;
    tcpdump) lost=$(awk '/dropped by kernel/ { print $1 }' "$dir/tcpdump.err") ;;
  esac
  [ "$counted" != - ] && [ "${counted:-0}" != "$offered" ] && note=" MISMATCH"
  local cpu=-
  [ -f "$dir/cpu" ] && cpu=$(head -n 1 "$dir/cpu")
  # The idle figure is the least of the runs on the idle wire.
  if [ "$rate" = 1 ] && [ "$cpu" != - ] && { [ -z "${idle[$reader]:-}" ] || [ "$cpu" -lt "${idle[$reader]}" ]; }; then
    idle[$reader]=$cpu
  fi
  if [ -f "$dir/strace" ]; then
    note="$note polls=$(awk '$NF == "poll" || $NF == "ppoll" { s += $4 } END { print s + 0 }' "$dir/strace")"
  fi
  printf '%8s %-8s %d %9s %9d %9s %9s %10s %6s%s\n' "$rate" "$reader" "$n" "${sent:-?}" "$offered" \
    "${counted:-0}" "${lost:-?}" "$cpu" \
    "$(awk -v c="$cpu" -v i="${idle[$reader]:-0}" -v f="$offered" -v r="$rate" \
      'BEGIN { if (c != "-" && f > 0 && r != 1) printf "%.0f", (c - i) * 1e3 / f; else print "-" }')" "$note"
  local share=-
  [ "$counted" != - ] && share=$(awk -v c="${counted:-0}" -v f="$offered" 'BEGIN { printf "%.2f", f ? 100 * c / f : 100 }')
  [ "$reader" = tcpdump ] && share=$(awk -v d="${lost:-0}" -v f="$offered" 'BEGIN { printf "%.2f", f ? 100 * (f - d) / f : 100 }')
  echo "$reader $rate ${sent:-0} $share" >> "$work/shares"
  [ -n "${KEEP:-}" ] || rm -rf "$dir"
}

declare -A idle
echo "program: $torma"
printf '%8s %-8s %s %9s %9s %9s %9s %10s %6s\n' rate reader n sent/s offered counted lost cpu-us ns/fr
for reader in "${readers[@]}"; do
  for n in $(seq "$runs"); do run 1 "$reader" "$n"; done
done
for rate in "${rates[@]}"; do
  for reader in none "${readers[@]}"; do
    for n in $(seq "$runs"); do run "$rate" "$reader" "$n"; done
  done
done
echo
echo "rate the sender reached, lowest - highest of $runs runs; share counted of the frames offered"
for rate in "${rates[@]}"; do
  for reader in none "${readers[@]}"; do
    awk -v m="$reader" -v r="$rate" '$1 == m && $2 == r {
        if (n == 0 || $3 < lo) lo = $3; if (n == 0 || $3 > hi) hi = $3
        if ($4 != "-") { if (k == 0 || $4 < slo) slo = $4; if (k == 0 || $4 > shi) shi = $4; k++ }
        n++ }
      END { if (n) { printf "%8s %-8s %9d - %9d /s", r, m, lo, hi
                     if (k) printf "   %6.2f - %6.2f %%", slo, shi
                     printf "\n" } }' "$work/shares"
  done
done
