#!/usr/bin/env bash
# Compares what two builds of the program make of the same captures, for
# changes that must not change behaviour:
#
#   tools/compare_replays.sh BEFORE AFTER OUT CAPTURE...
#
# Runs both binaries on each capture in headless lockstep replays with a fixed
# clock, leaves each run's files (saves, screenshots, text dumps, stdout,
# stderr, exit code) in OUT/before and OUT/after, and compares them with
# tools/compare_replays.py. Three runs a capture:
#   analysis  main menu, analysis screen at the end, the .ALG, node list, filters
#   capture   capture list and frame dump, on a copy of the capture led in by
#             one frame 4 s before its first; the capture starts one second
#             in, so which frames it holds never depends on scheduling
#   monitor   monitor screen at the end, the .FLG
# Exit 0 when every file is the same.
set -u
[ $# -ge 4 ] || { echo "usage: $0 BEFORE AFTER OUT CAPTURE..." >&2; exit 2; }
source_dir=$(cd "$(dirname "$0")/.." && pwd)
before=$(readlink -f "$1") after=$(readlink -f "$2")
mkdir -p "$3/inputs" || exit 2
out=$(readlink -f "$3")
shift 3
analysis_keys="shot:main.png text:main.txt F2 shot:amenu.png F1 eof shot:analysis.png
  text:analysis.txt F1 shot:aend.png F5 shot:asaved.png text:asaved.txt Enter F4 shot:nodes.png
  text:nodes.txt F8 F6 shot:filters.png text:filters.txt F8 F8 F8"
capture_keys="F2 F1 wait:1 F3 eof F1 F3 shot:list.png text:list.txt Enter shot:dump.png
  text:dump.txt F8 F8 F8 F8"
monitor_keys="F1 shot:mmenu.png F1 eof shot:monitor.png text:monitor.txt F1 shot:mend.png F5
  shot:msaved.png text:msaved.txt Enter F8 F8"

run() {  # BINARY DIR CAPTURE KEYS
  rm -rf "$2"
  mkdir -p "$2"
  (cd "$2" && TZ=UTC timeout 120 "$1" -r "$3" --speed lockstep --display none \
    --clock 2024-05-21T09:05:07 --keys "$4" /tt > stdout 2> stderr
   echo $? > code)
}

for capture in "$@"; do
  name=$(basename "$capture" .pcap)
  capture=$(readlink -f "$capture")
  led="$out/inputs/$name-led.pcap"
  python3 - "$capture" "$led" "$source_dir" <<'PY' || exit 2
import sys
sys.path[:0] = [sys.argv[3] + '/tests/support', sys.argv[3] + '/tools']
from capture_file import read_capture, NS
from make_edge_captures import pcap_bytes
link, frames = read_capture(sys.argv[1])
lead = (b'\xff' * 6 + bytes.fromhex('020000000099') + b'\x90\x00' + bytes(46), 60)
open(sys.argv[2], 'wb').write(pcap_bytes([(frames[0][0] - 4 * NS,) + lead] + frames, link=link))
PY
  for side in before after; do
    bin=$before
    [ $side = after ] && bin=$after
    run "$bin" "$out/$side/$name-analysis" "$capture" "$analysis_keys"
    run "$bin" "$out/$side/$name-capture" "$led" "$capture_keys"
    run "$bin" "$out/$side/$name-monitor" "$capture" "$monitor_keys"
  done
done
python3 "$source_dir/tools/compare_replays.py" "$out/before" "$out/after"
