#!/usr/bin/env bash
# Lockstep replays of captures through analysis mode: the statistics file
# that F5 writes must be byte for byte what the capture's frames give, as
# tests/analysis/expected_alg.py computes it from the pcap alone, and be named
# after the capture's start in local time.
set -u
here="$TORMA_SOURCE_DIR/tests/analysis"
captures="${TORMA_CAPTURES:-$TORMA_SOURCE_DIR/tests/captures}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
ran=0

# A capture of our own: 600 stations (more than the table holds), 30000
# frames over 15 seconds of uneven traffic.
python3 "$TORMA_SOURCE_DIR/tools/make_large_capture.py" "$work/many.pcap" 30000 600 2000
inputs=("$work/many.pcap")
[ -d "$captures" ] && inputs+=("$captures"/*.pcap)
# The edge cases of tools/make_edge_captures.py: a silent gap, stamps on whole
# seconds, pcapng, every size bound with jumbo frames and frames the capture
# did not keep whole, every DSAP and SNAP case, 700 stations with IP learning
# from alternating sources, 400 seconds, 70000 frames in a second, the turn
# of the year, past 2038, last records cut short, a capture shorter than a
# second and last frames just before and just after a whole second.
edge="$work/edge"
python3 "$TORMA_SOURCE_DIR/tools/make_edge_captures.py" "$edge"
for capture in gap.pcap seconds-ns.pcap seconds-us.pcapng seconds-ms.pcapng sizes.pcapng \
               llc.pcap stations.pcap long.pcap busy-second.pcap newyear.pcap leapday.pcap \
               truncated.pcap truncated-header.pcap mixed-link.pcapng \
               subsecond.pcap last-before.pcap last-after.pcap; do
  inputs+=("$edge/$capture")
done

# Every capture in Tokyo; one also in two more zones, for the file name and
# start time in local time.
runs=()
for capture in "${inputs[@]}"; do runs+=("Asia/Tokyo $capture"); done
[ -f "$captures/wikipedia.pcap" ] &&
  runs+=("America/Los_Angeles $captures/wikipedia.pcap" "UTC $captures/wikipedia.pcap")

n=0
for run in "${runs[@]}"; do
  export TZ=${run%% *}
  capture=${run#* }
  name="$(basename "$capture") in $TZ"
  n=$((n + 1))
  dir="$work/run-$n-$(basename "$capture")-${TZ//\//-}"
  mkdir -p "$dir"
  if ! want_name=$(python3 "$here/expected_alg.py" "$capture" "$dir/expected" 2>/dev/null); then
    # Frames the independent calculation can't model; never one of our own.
    case "$capture" in "$edge"/*) echo "FAIL: $name: no expected figures"; fail=1 ;; esac
    continue
  fi
  (cd "$dir" && "$TORMA" -r "$capture" --speed lockstep --display none \
      --keys "F2 F1 eof text:$dir/screen.txt F1 F5 text:$dir/box.txt Enter F8 F8" \
      >"$dir/stdout" 2>"$dir/stderr")
  code=$?
  ran=$((ran + 1))
  if [ "$code" != 0 ]; then
    echo "FAIL: $name: exit code $code"; cat "$dir/stderr"; fail=1; continue
  fi
  got=$(cd "$dir" && ls ./*.ALG 2>/dev/null | sed 's|^\./||')
  if [ "$got" != "$want_name" ]; then
    echo "FAIL: $name: file '$got', want '$want_name'"; fail=1; continue
  fi
  grep -q "$want_name" "$dir/box.txt" && grep -q "データをセーブしました" "$dir/box.txt" ||
    { echo "FAIL: $name: the message box does not report the save"; fail=1; }
  # Once played out, the screen shows the total that the file holds.
  shown=$(sed -n 12p "$dir/screen.txt" | iconv -f UTF-8 -t CP932 | cut -b68-76 | tr -d ' ')
  saved=$(iconv -f CP932 -t UTF-8 "$dir/$got" | sed -n 's/^合計フレーム数：, //p' | tr -d '\r')
  if [ "$shown" != "$saved" ]; then
    echo "FAIL: $name: the screen's total is '$shown', the file's '$saved'"; fail=1
  fi
  if ! cmp -s "$dir/expected" "$dir/$got"; then
    echo "FAIL: $name: $got differs from the capture's figures:"
    diff <(iconv -f CP932 -t UTF-8 "$dir/expected") <(iconv -f CP932 -t UTF-8 "$dir/$got") | head -20
    fail=1
  fi
done

# A measurement stopped in the silence of gap.pcap and started again: the
# replay goes on where it stopped, its seconds counted from the next frame,
# and its start (so its name) is that frame's time.
dir="$work/resumed"
mkdir -p "$dir"
name=$(TZ=UTC python3 "$here/expected_alg.py" "$edge/gap-tail.pcap" "$dir/expected")
(cd "$dir" && TZ=UTC timeout 120 "$TORMA" -r "$edge/gap.pcap" --speed lockstep --display none \
    --keys "F2 F1 wait:5 F1 F1 eof F1 F5 Enter F8 F8" > /dev/null 2>&1)
if [ $? -ne 0 ] || ! cmp -s "$dir/expected" "$dir/$name"; then
  echo "FAIL: a measurement started again: want $name, got $(cd "$dir" && ls ./*.ALG)"
  fail=1
fi

# A measurement stopped before the file has played out: the seconds stepped
# until F1 are saved; the total adds the frames of the second under way.
dir="$work/stopped"
mkdir -p "$dir"
name=$(TZ=UTC python3 "$here/expected_alg.py" "$edge/long.pcap" "$dir/expected")
(cd "$dir" && TZ=UTC timeout 120 "$TORMA" -r "$edge/long.pcap" --speed lockstep --display none \
    --keys "F2 F1 wait:20 F1 F5 Enter F8 F8" > /dev/null 2>&1)
saved=$(iconv -f CP932 -t UTF-8 "$dir/$name" 2>/dev/null | tr -d '\r')
steps=$(sed -n 's/^測定時間\[s\]：, //p' <<<"$saved")
total=$(sed -n 's/^合計フレーム数：, //p' <<<"$saved")
read -r low high < <(python3 -c "import sys; sys.path.insert(0, '$TORMA_SOURCE_DIR/tests/support')
from capture_file import read_capture, replay_seconds
seconds, _ = replay_seconds(read_capture('$edge/long.pcap')[1])
k = int('${steps:-0}')
print(sum(s < k for s in seconds), sum(s <= k for s in seconds))")
if [ -z "$steps" ] || [ "$steps" -lt 20 ] || [ "$steps" -ge 400 ] ||
   [ "$total" -lt "$low" ] || [ "$total" -gt "$high" ]; then
  echo "FAIL: a measurement stopped before the end: $steps seconds, $total frames ($low-$high)"
  fail=1
fi

# A save that fails half-way (a file size limit stands for a full disk): the
# message box says so, the earlier file stays and no partial file is left.
dir="$work/full"
mkdir -p "$dir"
printf 'earlier\r\n' > "$dir/08150630.ALG"
(cd "$dir" && trap '' XFSZ && ulimit -f 8 && TZ=UTC "$TORMA" -r "$edge/stations.pcap" \
    --speed lockstep --display none --keys "F2 F1 eof F1 F5 text:box.txt Enter F8 F8" \
    > /dev/null 2>&1)
if [ $? -ne 0 ] || ! sed -n 11p "$dir/box.txt" | grep -q "^ \{23\}書き込みに失敗しました " ||
   [ "$(cat "$dir/08150630.ALG")" != $'earlier\r' ] || [ "$(ls "$dir" | wc -l)" != 2 ]; then
  echo "FAIL: a save to a full disk:"; sed -n 10,12p "$dir/box.txt"; ls "$dir"
  fail=1
fi

[ "$ran" -gt 0 ] || { echo "no capture could be replayed"; exit 77; }
exit $fail
