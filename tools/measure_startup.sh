#!/usr/bin/env bash
# Prints the start-up time (exec to the main menu's first polls, ended there by
# a scripted Ctrl-Break) and the resident memory of a headless run.
set -euo pipefail
torma=${1:-build/torma}
runs=${RUNS:-20}
total=0
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$torma" --driver demo --display none --keys break > /dev/null 2>&1 || true
  end=$(date +%s%N)
  total=$((total + end - start))
done
echo "start-up to first main-menu poll: $((total / runs / 1000)) us (mean of $runs runs)"
tmp=$(mktemp)
/usr/bin/time -o "$tmp" -f '%M' "$torma" --driver demo --display none --keys 'wait:1 break' \
  > /dev/null 2>&1 || true
rss=$(tail -n1 "$tmp")
rm -f "$tmp"
echo "resident memory in the main menu: ${rss} KiB"
