#!/usr/bin/env bash
# Soak: analysis measurements one after another on the demo source for a
# long run (an hour by default), each with a capture as a ring, the capture
# list paged through, the node list saved to NODE.INI and the statistics
# saved to a .ALG file. The program's resident memory is sampled every
# minute; at the end the start-up, first-minute, last and highest figures
# and the growth per hour from the first minute on (start-up excluded: the
# first measurement allocates its blocks).
#   bench/soak.sh [build dir] [minutes, default 60] [sample seconds, default 60]
#   bench/soak.sh probe ...   the unattended probe (bench/probe_soak.sh)
set -eu
# bench/soak.sh probe ...: the unattended probe on a veth pair instead.
if [ "${1:-}" = probe ]; then
  shift
  exec "$(dirname "$0")/probe_soak.sh" "$@"
fi
build=$(cd "${1:-build}" && pwd)
minutes=${2:-60}
sample=${3:-60}
work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# One measurement of 50 s of the demo segment and what comes after it, about
# a minute in all; as many as the run needs, then back and end.
cycle="F1 F4 wait:50 F1 F3 PgDn PgDn PgUp Down F8 F4 F5 Enter F8 F5 Enter"
script="F2"
for _ in $(seq "$minutes"); do script="$script $cycle"; done
script="$script F8 F8"

cd "$work"
"$build/torma" --driver demo --display none --keys "$script" > stdout 2> stderr &
pid=$!
echo "soak: $minutes measurements of 50 s on the demo source, RSS every $sample s"
printf '%8s %10s %8s %8s\n' minute rss_kB saves lines
start=$(date +%s)
first=""
minute=""
minute_at=0
last=""
highest=0
while kill -0 "$pid" 2> /dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2> /dev/null || true)
  [ -n "$rss" ] || break
  now=$(( $(date +%s) - start ))
  [ -n "$first" ] || first=$rss
  if [ -z "$minute" ] && [ "$now" -ge 60 ]; then
    minute=$rss
    minute_at=$now
  fi
  last=$rss
  [ "$rss" -gt "$highest" ] && highest=$rss
  saves=$(ls ./*.ALG 2> /dev/null | wc -l)
  lines=0
  [ -f NODE.INI ] && lines=$(wc -l < NODE.INI)
  printf '%8s %10s %8s %8s\n' "$(awk -v s="$now" 'BEGIN {printf "%.1f", s / 60}')" "$rss" \
    "$saves" "$lines"
  [ "$now" -ge $(( minutes * 60 + 120 )) ] && break
  sleep "$sample"
done
elapsed=$(( $(date +%s) - start ))
wait "$pid" 2> /dev/null && code=0 || code=$?
pid=""
echo "exit code $code after $elapsed s; .ALG files $(ls ./*.ALG 2> /dev/null | wc -l)"
if [ -n "$minute" ] && [ "$elapsed" -gt "$minute_at" ]; then
  growth=$(awk -v a="$minute" -v b="$last" -v t="$(( elapsed - minute_at ))" \
    'BEGIN {printf "%d", (b - a) * 3600 / t}')
  echo "RSS at start-up $first kB, after a minute $minute kB, last $last kB, highest $highest kB;"
  echo "growth from the first minute on: $growth kB per hour"
fi
grep -v '^$' stderr | head -5 || true
