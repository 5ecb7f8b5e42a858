#!/usr/bin/env bash
# What --vlan strip costs: a lockstep analysis of a VLAN trunk capture (six
# frames in seven tagged, 802.1Q, 802.1ad over 802.1Q and 9100, 1000 frames a
# second) with the tags kept and with them stripped, the runs interleaved,
# the best of each; prints both and their ratio, measured in this one run.
#   bench/vlan_strip.sh [build dir] [frames]
set -eu
build=$(cd "${1:-build}" && pwd)
frames=${2:-300000}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/tools/make_trunk_capture.py" "$work/trunk.pcap" "$work/untagged.pcap" "$frames" \
  > /dev/null
echo "capture: $frames frames over $((frames / 1000)) s, $(du -m "$work/trunk.pcap" | cut -f1) MB"
cat "$work/trunk.pcap" > /dev/null
replay() {  # replay MODE: prints the wall seconds
  local dir="$work/$1" start end
  mkdir -p "$dir"
  start=$(date +%s.%N)
  (cd "$dir" && TZ=UTC "$build/torma" -r "$work/trunk.pcap" --speed lockstep --display none \
      --vlan "$1" --keys "F2 F1 eof F1 F8 F8" > /dev/null 2>&1)
  end=$(date +%s.%N)
  echo "$start $end"
}
times=""
for _ in 1 2 3; do
  for mode in keep strip; do times="$times $mode:$(replay "$mode" | tr ' ' ,)"; done
done
python3 - $times <<'PY'
import sys
best = {}
for run in sys.argv[1:]:
    mode, span = run.split(':')
    start, end = map(float, span.split(','))
    best[mode] = min(best.get(mode, 1e9), end - start)
print('keep:  %.2f s\nstrip: %.2f s\nstrip / keep: %.3f' % (best['keep'], best['strip'],
                                                           best['strip'] / best['keep']))
PY
