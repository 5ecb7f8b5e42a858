#!/usr/bin/env bash
# An unattended probe on a live interface: a veth pair in a network namespace
# of its own, `--run analysis` on one end, tools/frame_sender on the other.
# SIGHUP ends the measurement under way, saved, and starts the next; SIGTERM
# saves that one and ends with 0: each file holds exactly the frames sent
# while it ran, and together every frame the interface received. Intervals
# of 2 s under a steady sender, in analysis and in monitor mode: a file for
# each interval, each starting where the one before ended, and together every
# frame the interface received, none counted twice.
# Skipped (77) where it can't run as root or can't make a namespace; the
# namespace goes away also on failure.
set -u
sender="${TORMA_BUILD_DIR:?}/frame_sender"
pid=""
extra_cleanup() { [ -n "$pid" ] && kill "$pid" 2> /dev/null; }
. "$TORMA_SOURCE_DIR/tests/support/veth_pair.sh"
veth_pair "live probe test" torma-probe t14a t14b
[ -x "$sender" ] || { echo "live probe test: $sender missing"; exit 1; }
export TZ=UTC
rx() { ip netns exec "$ns" cat /sys/class/net/t14a/statistics/rx_packets; }
fail=0

# [mode=MODE] probe NAME ARGS...: starts the probe (analysis unless MODE
# says) in its own folder, its seconds in
# seconds.jsonl.
probe() {
  local dir="$work/$1"
  shift
  mkdir -p "$dir"
  (cd "$dir" && exec ip netns exec "$ns" "$TORMA" -i t14a --link-speed 10M --display none \
    --run "${mode:-analysis}" --json-lines seconds.jsonl "$@") > "$dir/stdout" 2> "$dir/stderr" &
  pid=$!
}
# until CONDITION: up to a minute for the shell condition to hold while the
# probe runs.
until_true() {
  for _ in $(seq 600); do
    eval "$1" && return 0
    kill -0 "$pid" 2> /dev/null || return 1
    sleep 0.1
  done
  return 1
}
lines() { { wc -l < "$1"; } 2> /dev/null || echo 0; }
# The frames of the JSON lines so far.
counted() { python3 -c 'import json, sys
print(sum(json.loads(l)["frames"] for l in open(sys.argv[1])))' "$1" 2> /dev/null || echo 0; }
send() { ip netns exec "$ns" "$sender" t14b "$@" > /dev/null; }
# The figure after a label of a .ALG.
figure() { iconv -f SHIFT-JIS -t UTF-8 "$1" | tr -d '\r' | sed -n "s/^$2, *//p"; }
# The start of a .ALG as seconds since the epoch.
started() { date -u -d "$(iconv -f SHIFT-JIS -t UTF-8 "$1" | tr -d '\r' |
  sed -n 's/^測定開始時：, \([0-9/]*\), \([0-9:]*\)$/\1 \2/p')" +%s; }
finish() {
  wait "$pid"
  local code=$?
  pid=""
  [ "$code" = 0 ] || { echo "FAIL: $1: exit code $code"; cat "$work/$1/stderr"; fail=1; }
}

# SIGHUP between two bursts, SIGTERM after the second.
dir="$work/signals"
before=$(rx)
probe signals --interval 1h
until_true '[ "$(lines "$dir/seconds.jsonl")" -ge 1 ]' ||
  { echo "FAIL: signals: no second measured"; cat "$dir/stderr"; }
send burst:1000 1 || fail=1
until_true '[ "$(counted "$dir/seconds.jsonl")" -ge 1000 ]'
kill -HUP "$pid"
until_true 'grep -q "^wrote" "$dir/stdout"'
after_hup=$(lines "$dir/seconds.jsonl")
until_true '[ "$(lines "$dir/seconds.jsonl")" -gt '"$after_hup"' ]'
send burst:500 1 || fail=1
until_true '[ "$(counted "$dir/seconds.jsonl")" -ge 1500 ]'
kill -TERM "$pid"
finish signals
received=$(( $(rx) - before ))
mapfile -t files < <(sed -n 's/^wrote //p' "$dir/stdout")
if [ "${#files[@]}" != 2 ]; then
  echo "FAIL: signals: files ${files[*]}"; cat "$dir/stdout"; fail=1
else
  got="$(figure "$dir/${files[0]}" '合計フレーム数：') $(figure "$dir/${files[1]}" '合計フレーム数：')"
  [ "$got" = "1000 500" ] || { echo "FAIL: signals: the files hold $got frames"; fail=1; }
  [ "$received" = 1500 ] || { echo "FAIL: signals: the interface received $received"; fail=1; }
fi

# [mode=MODE] steady NAME RATE SECONDS QUIET ARGS...: the probe NAME with
# ARGS; once it has measured a second the sender sends RATE frames a second
# for SECONDS, and SIGTERM ends the probe after QUIET more seconds measured.
# Sets `dir`, `received` (the frames the interface received meanwhile) and
# `files` (the files the probe named).
steady() {
  local name=$1 rate=$2 seconds=$3 quiet=$4 before seen
  shift 4
  dir="$work/$name"
  before=$(rx)
  probe "$name" "$@"
  until_true '[ "$(lines "$dir/seconds.jsonl")" -ge 1 ]' || fail=1
  send "$rate" "$seconds" 1 || fail=1
  seen=$(lines "$dir/seconds.jsonl")
  until_true '[ "$(lines "$dir/seconds.jsonl")" -ge '"$((seen + quiet))"' ]'
  kill -TERM "$pid"
  finish "$name"
  received=$(($(rx) - before))
  mapfile -t files < <(sed -n 's/^wrote //p' "$dir/stdout")
}

# Intervals of 2 s while the sender sends 400 frames a second for 9 s.
steady intervals 400 9 1 --interval 2s
[ "${#files[@]}" -ge 5 ] || { echo "FAIL: intervals: ${#files[@]} files for 9 s"; fail=1; }
total=0
previous_end=""
for file in "${files[@]}"; do
  [ -f "$dir/$file" ] || { echo "FAIL: intervals: $file named but missing"; fail=1; continue; }
  total=$((total + $(figure "$dir/$file" '合計フレーム数：')))
  start=$(started "$dir/$file")
  seconds=$(figure "$dir/$file" '測定時間\[s\]：')
  # A file starts in the second the one before ended in, or the next.
  if [ -n "$previous_end" ] && [ "$start" -lt "$previous_end" ]; then
    echo "FAIL: intervals: $file starts before the one before ended"; fail=1
  fi
  [ "$file" = "${files[-1]}" ] || [ "$seconds" = 2 ] ||
    { echo "FAIL: intervals: $file lasts $seconds s"; fail=1; }
  previous_end=$((start + seconds))
done
[ "$total" = "$received" ] ||
  { echo "FAIL: intervals: the files count $total frames, the interface received $received"; fail=1; }

# Monitor intervals of 2 s: the interface's counters go on from one file to
# the next, and the seconds of all the files hold every frame received (the
# sender done, the run ends after two quiet seconds).
mode=monitor steady monitor 300 5 3 --interval 2s
total=0
for file in "${files[@]}"; do
  total=$((total + $(iconv -f SHIFT-JIS -t UTF-8 "$dir/$file" | tr -d '\r' |
    awk -F', ' '/^[0-9]+, / { n += $2 } END { print n + 0 }')))
done
[ "${#files[@]}" -ge 3 ] && [ "$total" = "$received" ] ||
  { echo "FAIL: monitor: ${#files[@]} files count $total frames, the interface received $received"
    fail=1; }
exit $fail
