#!/usr/bin/env bash
# Key scripts in step with a lockstep replay: after wait:N every dump up to
# the next key or wait shows the state after exactly N per-second steps of the
# measurement, however many dumps there are; waits add up; the same run twice
# gives the same pictures byte for byte.
set -u
: "${TORMA:?}" "${TORMA_SOURCE_DIR:?}"
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"

python3 "$TORMA_SOURCE_DIR/tools/make_edge_captures.py" "$scratch/edge" > /dev/null ||
  { echo "FAIL: edge captures"; exit 1; }
capture=$scratch/edge/long.pcap  # traffic that changes every second

# The frames of the first N seconds and of the Nth, from the capture itself.
frames_by() {
  PYTHONPATH="$TORMA_SOURCE_DIR/tests/support" python3 - "$capture" "$1" << 'EOF'
import sys
from capture_file import read_capture, replay_seconds
_, frames = read_capture(sys.argv[1])
n = int(sys.argv[2])
seconds, _ = replay_seconds(frames)
print(sum(1 for s in seconds if s < n), sum(1 for s in seconds if s == n - 1))
EOF
}

# run DIR KEYS: a headless lockstep replay of the capture in DIR.
run() {
  mkdir -p "$1"
  (cd "$1" && timeout 120 "$TORMA" -r "$capture" --speed lockstep --display none \
    --keys "$2" > /dev/null 2> stderr.txt)
  check "$?" 0 "exit code of '$2'"
}

# The monitor screen's frame figures: this second's and the total.
figures() { echo "$(sed -n '10p' "$1" | tr -cd '0-9') $(sed -n '12p' "$1" | tr -cd '0-9')"; }

for n in 1 3 7; do
  dir="$scratch/wait$n"
  run "$dir" "F1 F1 wait:$n text:a.txt text:b.txt shot:c.png text:d.txt shot:e.png F1 F8 F8"
  read -r total nth <<< "$(frames_by "$n")"
  check "$(figures "$dir/a.txt")" "$nth $total" "frames this second and in all after wait:$n"
  check_file "$dir/b.txt" "$dir/a.txt" "second dump after wait:$n"
  check_file "$dir/d.txt" "$dir/a.txt" "dump after a picture after wait:$n"
  check_file "$dir/e.png" "$dir/c.png" "second picture after wait:$n"
done

# Waits add up: wait:2 and wait:5 are wait:7.
run "$scratch/split" "F1 F1 wait:2 wait:5 text:a.txt shot:c.png F1 F8 F8"
check_file "$scratch/split/a.txt" "$scratch/wait7/a.txt" "dump after wait:2 wait:5"
check_file "$scratch/split/c.png" "$scratch/wait7/c.png" "picture after wait:2 wait:5"

# The same run again: the same pictures.
run "$scratch/again" "F1 F1 wait:7 text:a.txt text:b.txt shot:c.png text:d.txt shot:e.png F1 F8 F8"
for f in c.png e.png; do
  check_file "$scratch/again/$f" "$scratch/wait7/$f" "$f of the same run again"
done

# Analysis mode too; and the dumps after eof, where time has stopped.
run "$scratch/analysis" "F2 F1 wait:4 text:a.txt shot:b.png text:c.txt shot:d.png \
  eof text:e.txt text:f.txt F1 F8 F8"
check_file "$scratch/analysis/c.txt" "$scratch/analysis/a.txt" "analysis dumps after wait:4"
check_file "$scratch/analysis/d.png" "$scratch/analysis/b.png" "analysis pictures after wait:4"
check_file "$scratch/analysis/f.txt" "$scratch/analysis/e.txt" "analysis dumps after eof"

exit $fail
