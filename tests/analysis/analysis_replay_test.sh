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
# of the year, past 2038, and last records cut short.
edge="$work/edge"
python3 "$TORMA_SOURCE_DIR/tools/make_edge_captures.py" "$edge"
for capture in gap.pcap seconds-ns.pcap seconds-us.pcapng seconds-ms.pcapng sizes.pcapng \
               llc.pcap stations.pcap long.pcap busy-second.pcap newyear.pcap leapday.pcap \
               truncated.pcap truncated-header.pcap mixed-link.pcapng; do
  inputs+=("$edge/$capture")
done

# Every capture in Tokyo; one also in two more zones, for the file name and
# start time in local time.
runs=()
for capture in "${inputs[@]}"; do runs+=("Asia/Tokyo $capture"); done
[ -f "$captures/wikipedia.pcap" ] &&
  runs+=("America/Los_Angeles $captures/wikipedia.pcap" "UTC $captures/wikipedia.pcap")

for run in "${runs[@]}"; do
  export TZ=${run%% *}
  capture=${run#* }
  name="$(basename "$capture") in $TZ"
  dir="$work/run-$(basename "$capture")-${TZ//\//-}"
  mkdir -p "$dir"
  if ! want_name=$(python3 "$here/expected_alg.py" "$capture" "$dir/expected" 2>/dev/null); then
    # Frames the independent calculation can't model; never one of our own.
    case "$capture" in "$edge"/*) echo "FAIL: $name: no expected figures"; fail=1 ;; esac
    continue
  fi
  (cd "$dir" && "$TORMA" -r "$capture" --speed lockstep --display none \
      --keys "F2 F1 eof F1 F5 text:$dir/box.txt Enter F8 F8" >"$dir/stdout" 2>"$dir/stderr")
  code=$?
  ran=$((ran + 1))
  if [ "$code" != 0 ]; then
    echo "FAIL: $name: exit code $code"; cat "$dir/stderr"; fail=1; continue
  fi
  got=$(cd "$dir" && ls ./*.ALG 2>/dev/null | sed 's|^\./||')
  if [ "$got" != "$want_name" ]; then
    echo "FAIL: $name: file '$got', want '$want_name'"; fail=1; continue
  fi
  if [ -z "$want_name" ]; then
    grep -q "データがありません" "$dir/box.txt" || { echo "FAIL: $name: no 'no data' box"; fail=1; }
    continue
  fi
  grep -q "$want_name" "$dir/box.txt" && grep -q "データをセーブしました" "$dir/box.txt" ||
    { echo "FAIL: $name: the message box does not report the save"; fail=1; }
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
