#!/usr/bin/env bash
# Lockstep replays of captures of every shape users bring, against the bare
# libpcap read loop over the same files, all measured in this one run:
#   - dense: 1,000,000 mixed frames over 600 s, 4,000,000 60-byte frames over
#     600 s and over 60 s; analysis and monitor; on two processors and on all;
#     ring capture (F4) on during the mixed replay;
#   - quiet: 2,000 frames over a day, 300 frames over 14 days and over 30
#     days, each also per replayed second;
#   - the fixed part of a headless run (start-up, F2, F1, eof, F1, F5, Enter,
#     F8, F8 on a capture of a few frames), which the net figures leave out;
#   - idle: the processor share of the main menu and of an analysis and a
#     monitor measurement on the demo wire, headless, in the terminal and in
#     the window (bench/idle_share.sh).
# Each replay and bare loop figure is the least of five runs; the runs over one
# capture take turns.
#   bench/lockstep_replay.sh [build dir] [idle seconds, 30; 0: none] [dense scale, 1]
#                            [build dir to compare with]
# A dense scale below 1 shrinks the dense captures (a quick look). With a build
# to compare with, only the dense mixed, dense 60-byte (600 s and 60 s) and
# quiet (a day, 14 and 30 days) replays are measured, the two builds'
# programs taking turns run after run, and each figure of this build is given
# beside the other's.
set -eu
build=${1:-build}
idle_seconds=${2:-30}
scale=${3:-1}
other=${4:-}
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
[ -z "$other" ] || other=$(cd "$other" && pwd)
work=$(mktemp -d)
cleanup() {
  rm -rf "$work"
}
trap cleanup EXIT
cores=$(nproc)
make_capture() {  # NAME FRAMES SPAN LENGTH(0 mixed)
  local frames
  frames=$(awk -v n="$2" -v s="$scale" 'BEGIN { printf "%d", n * s }')
  [ "$3" -gt 10000 ] && frames=$2  # the quiet ones keep their size
  python3 "$here/tools/make_large_capture.py" "$work/$1.pcap" "$frames" 300 \
    "$(awk -v n="$frames" -v s="$3" 'BEGIN { printf "%.9f", n / s }')" "$4"
  cat "$work/$1.pcap" > /dev/null  # into the page cache
}
make_capture mixed 1000000 600 0
make_capture small600 4000000 600 60
make_capture small60 4000000 60 60
make_capture day 2000 86400 0
make_capture fortnight 300 1209600 0
make_capture month 300 2592000 0
python3 "$here/tools/make_large_capture.py" "$work/tiny.pcap" 20 5 40 0

seconds_of() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", e - s }'; }
# replay CAPTURE MODE CPUS [RING]: the wall seconds of the whole run, with the
# program of $program_build (this build unless told otherwise).
program_build=$build
replay() {
  local keys dir="$work/run" start end pin=()
  if [ "$2" = analysis ]; then
    keys="F2 F1 ${4:-} eof F1 F5 Enter F8 F8"
  else
    keys="F1 F1 eof F1 F5 Enter F8 F8"
  fi
  [ "$3" = all ] || pin=(taskset -c "$3")
  rm -rf "$dir"
  mkdir -p "$dir"
  start=$(date +%s.%N)
  (cd "$dir" && exec "${pin[@]}" "$program_build/torma" -r "$work/$1.pcap" --speed lockstep \
      --display none --keys "$keys") > /dev/null 2> "$dir/stderr"
  end=$(date +%s.%N)
  if ! ls "$dir" | grep -q '\.\(ALG\|FLG\)$'; then
    echo "replay of $1 ($2) saved nothing:" >&2
    cat "$dir/stderr" >&2
    exit 1
  fi
  seconds_of "$start" "$end"
}
bare() { "$build/bare_pcap_loop" "$work/$1.pcap" | awk '{ print $6 }'; }
# The least of `runs` runs of a command printing seconds: a run the machine's
# other work slowed down says little of the program.
runs=${LOCKSTEP_RUNS:-5}
least() {
  local best="" t
  for _ in $(seq "$runs"); do
    t=$("$@")
    best=$(awk -v a="$t" -v b="${best:-$t}" 'BEGIN { print (a < b ? a : b) }')
  done
  echo "$best"
}

# compare_builds: this build's replays against the other build's, in turns.
compare_builds() {
  local capture mode b t net_new net_old
  declare -A best=()
  for _ in $(seq "$runs"); do
    for program_build in "$build" "$other"; do
      for mode in analysis monitor; do
        best[$program_build,fixed,$mode]=$(min_of "$(replay tiny "$mode" all)" \
          "${best[$program_build,fixed,$mode]:-}")
      done
    done
  done
  echo "processors: $cores; this build $build against $other, turn about;" \
    "figures net of each build's fixed part, each the least of $runs runs"
  for capture in mixed small600 small60 day fortnight month; do
    b=""
    for _ in $(seq "$runs"); do
      b=$(min_of "$(bare "$capture")" "$b")
      for mode in analysis monitor; do
        for program_build in "$build" "$other"; do
          t=$(replay "$capture" "$mode" all)
          best[$program_build,$capture,$mode]=$(min_of "$t" "${best[$program_build,$capture,$mode]:-}")
        done
      done
    done
    for mode in analysis monitor; do
      net_new=$(awk -v w="${best[$build,$capture,$mode]}" -v f="${best[$build,fixed,$mode]}" \
        'BEGIN { n = w - f; print (n < 0.001 ? 0.001 : n) }')
      net_old=$(awk -v w="${best[$other,$capture,$mode]}" -v f="${best[$other,fixed,$mode]}" \
        'BEGIN { n = w - f; print (n < 0.001 ? 0.001 : n) }')
      awk -v c="$capture" -v m="$mode" -v n="$net_new" -v o="$net_old" -v b="$b" 'BEGIN {
        printf "%-9s %-8s this %.3f s net (%.2f x the bare rate), other %.3f s (%.2f x): %.3f x the other'"'"'s time\n",
          c, m, n, b / n, o, b / o, n / o }'
    done
  done
}
min_of() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b ? a : b) }'; }
if [ -n "$other" ]; then
  compare_builds
  exit 0
fi

echo "processors: $cores; figures net of the fixed part of a run; each the least of $runs runs"
fixed_a=$(least replay tiny analysis all)
fixed_m=$(least replay tiny monitor all)
printf 'fixed part (start-up F2 F1 eof F1 F5 Enter F8 F8, 20 frames): analysis %.2f s, monitor %.2f s\n' \
  "$fixed_a" "$fixed_m"

two="0,1"
[ "$cores" -ge 2 ] || two=0
# The bare loop and the replays of one capture take turns, run after run, so
# that a stretch of the machine's other work slows them alike.
for capture in mixed small600 small60; do
  frames=$("$build/bare_pcap_loop" "$work/$capture.pcap" | awk '{ print $2 }')
  b=""
  declare -A best=()
  for _ in $(seq "$runs"); do
    b=$(min_of "$(bare "$capture")" "$b")
    for mode in analysis monitor; do
      for cpus in all "$two"; do
        best[$mode,$cpus]=$(min_of "$(replay "$capture" "$mode" "$cpus")" "${best[$mode,$cpus]:-}")
      done
    done
  done
  printf '%s: %d frames, bare libpcap loop %.3f s\n' "$capture" "$frames" "$b"
  for mode in analysis monitor; do
    fixed=$fixed_a
    [ "$mode" = monitor ] && fixed=$fixed_m
    for cpus in all "$two"; do
      awk -v w="${best[$mode,$cpus]}" -v f="$fixed" -v b="$b" -v m="$mode" -v c="$cpus" -v n="$frames" 'BEGIN {
        net = w - f; if (net < 0.001) net = 0.001
        printf "  %-8s on %-4s processors: %.3f s net, %.2f x the bare rate (%.0f frames/s)\n",
          m, c, net, b / net, n / net }'
    done
  done
  unset best
done
plain=""
ring=""
for _ in $(seq "$runs"); do
  plain=$(min_of "$(replay mixed analysis all)" "$plain")
  ring=$(min_of "$(replay mixed analysis all F4)" "$ring")
done
awk -v p="$plain" -v r="$ring" -v f="$fixed_a" 'BEGIN {
  printf "mixed, analysis, ring capture on: %.3f s net against %.3f s without: %.2f x the time\n",
    r - f, p - f, (r - f) / (p - f) }'

# The quiet ones, whole and net of the fixed part, and per second of the
# capture replayed.
declare -A span=([day]=86400 [fortnight]=1209600 [month]=2592000)
for capture in day fortnight month; do
  declare -A best=()
  for _ in $(seq "$runs"); do
    for mode in analysis monitor; do
      best[$mode]=$(min_of "$(replay "$capture" "$mode" all)" "${best[$mode]:-}")
    done
  done
  for mode in analysis monitor; do
    fixed=$fixed_a
    [ "$mode" = monitor ] && fixed=$fixed_m
    awk -v w="${best[$mode]}" -v f="$fixed" -v c="$capture" -v m="$mode" -v s="${span[$capture]}" 'BEGIN {
      net = w - f; if (net < 0.001) net = 0.001
      printf "%s (%s, %d s of capture): %.3f s whole, %.3f s net, %.3f us a replayed second\n",
        c, m, s, w, net, net * 1e6 / s }'
  done
  unset best
done

# Idle: the main menu and both measurements on the demo wire, headless, in
# the terminal and in the window (bench/idle_share.sh); none with 0 seconds.
if [ "$idle_seconds" != 0 ]; then
  "$here/bench/idle_share.sh" "$build" "$idle_seconds"
fi
