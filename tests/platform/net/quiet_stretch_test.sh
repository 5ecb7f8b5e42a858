#!/usr/bin/env bash
# Lockstep replays of quiet captures, each run twice: as it plays on its own,
# where the quiet seconds of a gap come in stretches that the measurement
# steps as one run each, and with JSON lines, which have every second
# delivered and stepped alone. The two runs must leave the same screenshots,
# text dumps and saved files, byte for byte, in analysis and monitor mode:
# over gaps of a few hours, gaps just under, at and over a round of the
# graph's 181 lines (and two rounds), gaps of one to three seconds, frames on
# and just before whole seconds, a zoom change and dumps in the middle of a
# gap, a measurement stopped and saved in the middle of one, a wait that
# the capture ends inside, and unattended runs (--run) saved at its end.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
command -v python3 > /dev/null || { echo "no python3"; exit 77; }
export TZ=UTC
cd "$scratch" || exit 1

python3 - "$TORMA_SOURCE_DIR/tools" << 'PY' || exit 1
import sys
sys.path.insert(0, sys.argv[1])
import make_edge_captures as m

t0 = m.whole(2024, 3, 9, 22, 15, 0) + 250000000


def frames(offsets):
    """60-byte frames of a few stations, at t0 plus each offset in ns."""
    out = []
    for i, offset in enumerate(offsets):
        e = m.ether(m.mac(1 + i % 3), m.mac(100), 0x0800, 60 + 40 * (i % 4))
        out.append(m.frame(t0 + offset, e))
    return out


S = m.NS
hours = [0, 1 * S, 3 * 3600 * S + 7 * S, 6 * 3600 * S + 420 * S + 999999999,
         9 * 3600 * S + 421 * S, 9 * 3600 * S + 421 * S + 5, 14 * 3600 * S]
# Gaps between frames, in seconds; a frame just before and one on a whole
# second of the replay's count.
gaps = [180, 181, 182, 362, 363, 1, 2, 3, 179]
offsets, at = [0], 0
for gap in gaps:
    at += gap * S
    offsets.append(at)
offsets += [at + 4 * S - 1, at + 9 * S]
open('hours.pcap', 'wb').write(m.pcap_bytes(frames(hours)))
open('graph.pcap', 'wb').write(m.pcap_bytes(frames(offsets)))
PY

# run NAME CAPTURE MODE KEYS: the keys after those that start a measurement of
# MODE, once as the replay plays (NAME/fast) and once with JSON lines
# (NAME/plain); then every file of the two folders but the JSON lines'
# compared.
run() {
  local start="F2 F1"
  [ "$3" = monitor ] && start="F1 F1"
  for way in fast plain; do
    local json=()
    [ "$way" = plain ] && json=(--json-lines "$scratch/$1.jsonl")
    mkdir -p "$1/$way"
    (cd "$1/$way" && timeout 300 "$TORMA" -r "$scratch/$2" --speed lockstep --display none \
        --clock 2024-05-21T09:05:07 "${json[@]}" --keys "$start $4" > stdout 2> stderr)
    check "$?" 0 "exit code of $1 ($way)"
  done
  local names
  names=$(cd "$1/plain" && ls)
  check "$(cd "$1/fast" && ls)" "$names" "files left by $1"
  for name in $names; do check_file "$1/fast/$name" "$1/plain/$name" "$name of $1"; done
  [ -s "$scratch/$1.jsonl" ] || { echo "FAIL: no JSON lines from $1"; fail=1; }
}

# unattended NAME CAPTURE OPTION...: the same for a run of --run, which
# saves its measurement at the end of the capture.
unattended() {
  for way in fast plain; do
    local json=()
    [ "$way" = plain ] && json=(--json-lines "$scratch/$1.jsonl")
    mkdir -p "$1/$way"
    (cd "$1/$way" && timeout 300 "$TORMA" -r "$scratch/$2" --display none \
        --clock 2024-05-21T09:05:07 "${json[@]}" "${@:3}" > stdout 2> stderr)
    check "$?" 0 "exit code of $1 ($way)"
  done
  check "$(cd "$1/fast" && ls)" "$(cd "$1/plain" && ls)" "files left by $1"
  for name in $(cd "$1/plain" && ls); do check_file "$1/fast/$name" "$1/plain/$name" "$name of $1"; done
}

dumps="shot:end.png text:end.txt"
save="F1 F5 Enter F8 F8"
for mode in analysis monitor; do
  run "hours-$mode" hours.pcap "$mode" "eof $dumps $save"
  run "graph-$mode" graph.pcap "$mode" \
    "wait:181 shot:a.png text:a.txt wait:1 shot:b.png wait:180 shot:c.png text:c.txt \
     wait:365 shot:d.png eof $dumps $save"
  run "zoom-$mode" graph.pcap "$mode" "wait:100 F6 F6 wait:300 text:z.txt F5 eof $dumps $save"
  # Stopped and saved in the middle of the second gap of three hours.
  run "stopped-$mode" hours.pcap "$mode" "wait:20000 $dumps $save"
  # A wait that outlasts the capture, which ends inside it.
  run "outlasted-$mode" graph.pcap "$mode" "wait:100000 $dumps $save"
  unattended "run-$mode" hours.pcap --run "$mode"
done
unattended run-ring graph.pcap --run analysis --capture ring

exit $fail
