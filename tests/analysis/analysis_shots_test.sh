#!/usr/bin/env bash
# Screenshots and text dumps of analysis measurements, checked pixel by pixel
# and cell by cell (tests/analysis/check_analysis_shot.py) against the frames
# of the captures replayed: the seven panels, labels and table headers, the
# graph at every zoom level with its wrap, the values, the two tables with
# their truncated shares, the capture status through its states, a silent
# wire.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
command -v python3 > /dev/null || { echo "no python3"; exit 77; }
export LC_ALL=C.UTF-8 TZ=UTC
here="$TORMA_SOURCE_DIR/tests/analysis"
cd "$scratch"
python3 "$TORMA_SOURCE_DIR/tools/make_edge_captures.py" edge

# run NAME CAPTURE SPEED KEYS [END]: F2 and F1 first; END (the measurement
# stopped, the program left) after the keys.
run() {
  mkdir -p "$1"
  (cd "$1" && timeout 120 "$TORMA" -r "$scratch/$2" --speed "$3" --display none \
      --keys "F2 F1 $4 ${5-F1 F8 F8}" > stdout 2> stderr)
  check "$?" 0 "exit code of $1"
}
shot() {  # NAME CAPTURE ZOOMS [STATUS]
  python3 "$here/check_analysis_shot.py" "$1/end.png" "$1/end.txt" "$2" "${@:3}" ||
    { echo "FAIL: screenshot of $1"; fail=1; }
}
status_at() {  # NAME TEXT WANT: cells 70 to 77 of row 7
  local got
  got=$(sed -n 7p "$1/$2" | iconv -f UTF-8 -t CP932 | cut -b70-77)
  check "$got" "$3" "capture status of $1 in $2"
}

# Every zoom level over a capture that wraps the graph and crosses every
# bound of the scales in its last seconds.
zooms=("1" "1,0" "1,2" "1,2,3" "1,2,3,4" "1,2,3,4,5")
keys=("" "F5" "F6" "F6 F6" "F6 F6 F6" "F6 F6 F6 F6")
for i in "${!zooms[@]}"; do
  run "zoom$i" edge/graph.pcap lockstep "${keys[$i]} eof shot:end.png text:end.txt"
  shot "zoom$i" edge/graph.pcap "${zooms[$i]}"
done
run middle edge/graph.pcap lockstep "wait:210 F6 F6 F6 F6 F6 eof shot:end.png text:end.txt"
shot middle edge/graph.pcap "1,2,3,4,5,5"

# The scale labels of every zoom level, F5 at 0 and F6 at 5 drawing the same
# again; the level stays for the next measurement.
run labels edge/graph.pcap lockstep "shot:z1.png F5 shot:z0.png F5 shot:z0b.png F6 F6 \
  shot:z2.png F6 shot:z3.png F6 shot:z4.png F6 shot:z5.png F6 shot:z5b.png F5 F5 F5 eof F1 \
  F1 shot:again.png" "F1 F8 F8"
python3 "$here/check_analysis_shot.py" --labels 1:labels/z1.png 0:labels/z0.png \
  0:labels/z0b.png 2:labels/z2.png 3:labels/z3.png 4:labels/z4.png 5:labels/z5.png \
  5:labels/z5b.png 2:labels/again.png || { echo "FAIL: scale labels"; fail=1; }

# Captures of every kind of frame, 700 stations, silent seconds, an hour.
for capture in llc.pcap sizes.pcapng stations.pcap gap.pcap hour.pcap; do
  run "$capture" "edge/$capture" lockstep "eof shot:end.png text:end.txt"
  shot "$capture" "edge/$capture" 1
done

# The capture keys, pressed in the first silence of bursts.pcap; its second
# silence holds the status of the first burst still. The last frame, alone in
# the last second, is in the ring too.
run full edge/bursts.pcap lockstep "wait:5 F3 wait:72 text:mid.txt eof shot:end.png text:end.txt"
status_at full mid.txt "    700 "
shot full edge/bursts.pcap 1 "1000Full"
run ring edge/bursts.pcap lockstep "wait:5 F4 wait:72 text:mid.txt eof shot:end.png text:end.txt"
status_at ring mid.txt "    700 "
shot ring edge/bursts.pcap 1 " L  401 "
run stop edge/bursts.pcap lockstep "wait:5 F3 wait:72 F3 eof shot:end.png text:end.txt"
shot stop edge/bursts.pcap 1 " 700Stop"
run ring-f3 edge/bursts.pcap lockstep "wait:5 F4 wait:3 F3 eof shot:end.png text:end.txt"
shot ring-f3 edge/bursts.pcap 1 " L  401 "
run full-f4 edge/bursts.pcap lockstep "wait:5 F3 wait:3 F4 eof shot:end.png text:end.txt"
shot full-f4 edge/bursts.pcap 1 "1000Full"
# After the measurement has ended the screen stays as it was.
run off edge/bursts.pcap lockstep "eof F1 shot:end.png text:end.txt" "F8 F8"
shot off edge/bursts.pcap 1

# A silent wire from the start: zeros, no stations, empty peaks and tables.
run silent edge/header-only.pcap 1 "wait:3 shot:end.png text:end.txt"
shot silent - 1

exit $fail
