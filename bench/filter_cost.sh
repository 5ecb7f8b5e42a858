#!/usr/bin/env bash
# The cost of a capture filter on a lockstep replay of the dense mixed capture
# (1,000,000 mixed frames over 600 s, as bench/lockstep_replay.sh makes it),
# through analysis mode, all measured in this one run: no filter, a filter
# every frame passes, one most frames pass ("ip", about 70 %) and one few pass
# ("arp", about 6 %). Each figure is the least of five runs, the four taking
# turns; the ratios are to the replay without a filter.
#   bench/filter_cost.sh [build dir] [dense scale, 1]
set -eu
build=$(cd "${1:-build}" && pwd)
scale=${2:-1}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=$(awk -v n=1000000 -v s="$scale" 'BEGIN { printf "%d", n * s }')
python3 "$here/tools/make_large_capture.py" "$work/mixed.pcap" "$frames" 300 \
  "$(awk -v n="$frames" 'BEGIN { printf "%.9f", n / 600 }')" 0
cat "$work/mixed.pcap" > /dev/null  # into the page cache

replay() {  # EXPRESSION ("" for none): wall seconds
  local dir="$work/run" start end
  rm -rf "$dir"
  mkdir -p "$dir"
  start=$(date +%s.%N)
  (cd "$dir" && exec "$build/torma" -r "$work/mixed.pcap" --speed lockstep --display none \
      --keys "F2 F1 eof F1 F5 Enter F8 F8" ${1:+-f "$1"}) > /dev/null 2> "$dir/stderr"
  end=$(date +%s.%N)
  ls "$dir" | grep -q '\.ALG$' || { echo "replay through '$1' saved nothing" >&2; exit 1; }
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}

names=("none" "len >= 0" "ip" "arp")
best=()
for _ in 1 2 3 4 5; do
  for i in "${!names[@]}"; do
    expression=${names[$i]}
    [ "$expression" = none ] && expression=""
    t=$(replay "$expression")
    if [ -z "${best[$i]:-}" ] || awk -v a="$t" -v b="${best[$i]}" 'BEGIN { exit !(a < b) }'; then
      best[$i]=$t
    fi
  done
done
echo "lockstep analysis replay of $frames mixed frames over 600 s (least of 5 runs):"
for i in "${!names[@]}"; do
  awk -v name="${names[$i]}" -v t="${best[$i]}" -v base="${best[0]}" -v n="$frames" \
    'BEGIN { printf "  filter %-10s %7.3f s  %6.1f ns a frame  x%.3f\n", name, t, t * 1e9 / n, t / base }'
done
