#!/usr/bin/env bash
# Screenshots and text dumps of monitor measurements, checked pixel by pixel
# and cell by cell (tests/monitor/check_monitor_shot.py) against the seconds of
# the captures replayed: panels, footed graph frames, bars at their lengths
# for every zoom level, the mark under the newest line, the 181-line wrap, the
# scale labels, the values in their cells and formats, a silent wire.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
command -v python3 > /dev/null || { echo "no python3"; exit 77; }
export LC_ALL=C.UTF-8 TZ=UTC
here="$TORMA_SOURCE_DIR/tests/monitor"
cd "$scratch"
python3 "$TORMA_SOURCE_DIR/tools/make_edge_captures.py" edge

# run NAME CAPTURE SPEED KEYS [END]: a run in monitor mode; END (the
# measurement stopped, the program left) follows the keys.
run() {
  mkdir -p "$1"
  (cd "$1" && timeout 120 "$TORMA" -r "$scratch/$2" --speed "$3" --display none \
      --keys "$4 ${5-F1 F8 F8}" > stdout 2> stderr)
  check "$?" 0 "exit code of $1"
}
shot() {  # NAME CAPTURE ZOOMS
  python3 "$here/check_monitor_shot.py" "$1/end.png" "$1/end.txt" "$2" "$3" ||
    { echo "FAIL: screenshot of $1"; fail=1; }
}

# A whole replay at each zoom level; the keys may come a few seconds into the
# measurement, so the first lines may be drawn at the levels before. The
# capture wraps the graphs and its last 50 seconds cross every bound.
zooms=("1" "1,0" "1,2" "1,2,3" "1,2,3,4" "1,2,3,4,5")
keys=("" "F5" "F6" "F6 F6" "F6 F6 F6" "F6 F6 F6 F6")
for i in "${!zooms[@]}"; do
  run "zoom$i" edge/graph.pcap lockstep "F1 F1 ${keys[$i]} eof shot:end.png text:end.txt"
  shot "zoom$i" edge/graph.pcap "${zooms[$i]}"
done
# A change of scale in the middle of the graph; F5 at level 0 keeps it.
run middle edge/graph.pcap lockstep "F1 F1 wait:210 F5 F5 eof shot:end.png text:end.txt"
shot middle edge/graph.pcap "1,0,0"
# Silent seconds between bursts, and an hour (elapsed 1: 0:00); the first
# shot after the measurement has ended, which leaves the screen as it was.
run gap edge/gap.pcap lockstep "F1 F1 eof F1 shot:end.png text:end.txt" "F8 F8"
shot gap edge/gap.pcap 1
run hour edge/hour.pcap lockstep "F1 F1 eof shot:end.png text:end.txt"
shot hour edge/hour.pcap 1
# Jumbo and 64 KiB frames: a utilisation above what 16 bits tell.
run sizes edge/sizes.pcapng lockstep "F1 F1 eof shot:end.png text:end.txt"
shot sizes edge/sizes.pcapng 1

# The scale labels of every zoom level: F5 at 0 and F6 at 5 draw the same
# again. Leaving with F8 and coming back: empty graphs, the last level.
run labels edge/graph.pcap lockstep "F1 F1 shot:z1.png F5 shot:z0.png F5 shot:z0b.png \
  F6 F6 shot:z2.png F6 shot:z3.png F6 shot:z4.png F6 shot:z5.png F6 shot:z5b.png F5 F5 F5 \
  eof F1 F8 F1 shot:back.png text:back.txt" "F8 F8"
python3 "$here/check_monitor_shot.py" --labels 1:labels/z1.png 0:labels/z0.png \
  0:labels/z0b.png 2:labels/z2.png 3:labels/z3.png 4:labels/z4.png 5:labels/z5.png \
  5:labels/z5b.png 2:labels/back.png || { echo "FAIL: scale labels"; fail=1; }
python3 - labels/back.png labels/back.txt "$TORMA_SOURCE_DIR/tests/support" <<'PY' || fail=1
import sys
sys.path.insert(0, sys.argv[3])
from screen_shot import read_shot
from sjis_text import cells, dump_lines
shot = read_shot(sys.argv[1])
lines = dump_lines(sys.argv[2])
problems = []
for left, right in ((30, 230), (245, 445)):
    if shot.colours(left, 70, right, 431) != {0}:
        problems.append('graph at x=%d not empty' % left)
for column, row, count in ((70, 4, 9), (70, 5, 9), (70, 6, 8), (68, 10, 10), (68, 11, 10),
                           (68, 12, 10), (68, 15, 10), (68, 16, 10), (68, 17, 10), (68, 20, 10),
                           (68, 21, 10), (68, 22, 10)):
    text = ''.join(cells(lines[row - 1])[column - 1:column - 1 + count])
    if text.strip():
        problems.append('value at %d,%d: %r' % (column, row, text))
for p in problems:
    print('FAIL: monitor mode entered again: ' + p)
sys.exit(1 if problems else 0)
PY

# The demo source in real time at zoom level 4: the newest line of each shot
# against the figures of its second (a text dump before and after the shot
# must agree, or a second passed in between), errors in red over the frames.
keys="F1 F1 F6 F6 F6 wait:2"
for i in 1 2 3 4 5 6; do keys="$keys wait:1 text:a$i.txt shot:s$i.png text:b$i.txt"; done
mkdir -p demo
(cd demo && timeout 60 "$TORMA" --driver demo --display none --keys "$keys F1 F8 F8" > stdout \
    2> stderr)
check "$?" 0 "exit code of the demo run"
checked=0
for i in 1 2 3 4 5 6; do
  cmp -s "demo/a$i.txt" "demo/b$i.txt" || continue
  checked=$((checked + 1))
  python3 "$here/check_monitor_shot.py" --newest "demo/s$i.png" "demo/a$i.txt" 4 ||
    { echo "FAIL: demo shot $i"; fail=1; }
done
[ "$checked" -gt 0 ] || { echo "FAIL: no demo shot without a second passing"; fail=1; }

# A silent wire from the start (a capture without frames, paced in real
# time): zeros, empty peak cells, one-pixel marks, no errors bar.
run silent edge/header-only.pcap 1 "F1 F1 wait:3 shot:end.png text:end.txt"
shot silent - 1

exit $fail
