#!/usr/bin/env bash
# Lockstep replays of captures through monitor mode, saved as a .FLG file and
# compared byte for byte with what the capture's own timestamps and lengths
# give (tests/monitor/expected_flg.py), named after the capture's start in
# local time.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
captures="${TORMA_CAPTURES:-$TORMA_SOURCE_DIR/tests/captures}"
[ -x "${TORMA:-}" ] || { echo "TORMA not set"; exit 77; }
command -v python3 > /dev/null || { echo "no python3"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
edge="$work/edge"
python3 "$TORMA_SOURCE_DIR/tools/make_edge_captures.py" "$edge"

replay() {  # time zone, capture
  local capture="$2" name
  export TZ="$1"
  local dir="$work/$(basename "$capture")-${TZ//\//-}"
  mkdir -p "$dir"
  name="$(python3 "$here/expected_flg.py" "$capture" "$dir/expected")" || return 1
  # Main menu F1, start, until the file has played, stop, save, close the
  # message box, back, exit.
  (cd "$dir" && timeout 300 "$TORMA" -r "$capture" --speed lockstep --display none \
      --keys "F1 F1 eof text:screen.txt F1 F5 text:box.txt Enter F8 F8" > "$dir/stdout" \
      2> "$dir/stderr")
  local rc=$?
  if [ $rc -ne 0 ]; then
    echo "FAIL $capture: exit code $rc"; cat "$dir/stderr"; return 1
  fi
  local got
  got="$(cd "$dir" && ls ./*.FLG 2> /dev/null | sed 's|^\./||')"
  if [ "$got" != "$name" ]; then
    echo "FAIL $capture (TZ $TZ): file '$got', want '$name'"; return 1
  fi
  if ! cmp -s "$dir/expected" "$dir/$name"; then
    echo "FAIL $capture (TZ $TZ): $name differs from the capture's seconds:"
    diff <(iconv -f CP932 -t UTF-8 "$dir/expected") <(iconv -f CP932 -t UTF-8 "$dir/$name") |
      head -n 20
    return 1
  fi
  # Once played out, the screen's total is every frame of the capture.
  local total frames
  total=$(sed -n 12p "$dir/screen.txt" | iconv -f UTF-8 -t CP932 | cut -b68-76 | tr -d ' ')
  frames=$(python3 -c "import sys; sys.path.insert(0, '$TORMA_SOURCE_DIR/tests/support')
from capture_file import read_capture; print(len(read_capture('$capture')[1]))")
  if [ "$total" != "$frames" ]; then
    echo "FAIL $capture: the screen's total is '$total', the capture holds $frames"; return 1
  fi
  grep -q "データをセーブしました" "$dir/box.txt" ||
    { echo "FAIL $capture: the message box does not report the save"; return 1; }
  if ls "$dir"/*.\$\$\$ > /dev/null 2>&1; then
    echo "FAIL $capture: temporary file left behind"; return 1
  fi
  echo "ok   $capture -> $name (TZ $TZ)"
}

runs=(
  "UTC $captures/wikipedia.pcap"
  "UTC $captures/802.1D_spanning_tree.pcap"
  "UTC $captures/LLDP_and_CDP.pcap"
  # A long quiet wire between a few frames, and local time away from UTC.
  "Asia/Tokyo $captures/mpls-in-vlan.pcap"
  "America/New_York $captures/ipx.pcap"
  # Shorter than a second, and the last frame just before and just after a
  # whole second: the last frame's second is saved too.
  "UTC $captures/snap-arp.pcap"
  "UTC $edge/subsecond.pcap"
  "UTC $edge/last-before.pcap"
  "UTC $edge/last-after.pcap"
  # Captures of our own: a silent gap and the wrap, stamps on whole seconds in
  # three resolutions and both byte orders, pcapng, jumbo and cut frames,
  # 400 seconds, 70000 frames in a second, a start at the turn of the year
  # and past 2038, and a last record cut short (played up to the damage).
  "UTC $edge/gap.pcap"
  "UTC $edge/seconds-ns.pcap"
  "Europe/Berlin $edge/seconds-us.pcapng"
  "UTC $edge/seconds-ms.pcapng"
  "UTC $edge/sizes.pcapng"
  "UTC $edge/stations.pcap"
  "America/Los_Angeles $edge/long.pcap"
  "UTC $edge/busy-second.pcap"
  "Asia/Tokyo $edge/newyear.pcap"
  "UTC $edge/leapday.pcap"
  "UTC $edge/truncated.pcap"
  "UTC $edge/truncated-header.pcap"
  "UTC $edge/mixed-link.pcapng"
)
for run in "${runs[@]}"; do
  replay "${run%% *}" "${run#* }" || failures=$((failures + 1))
done

# A capture cut short: one line on standard error that names it, played up to
# the damage (the file above holds the frames before it).
for capture in truncated.pcap truncated-header.pcap mixed-link.pcapng; do
  lines=$(cat "$work/$capture-UTC/stderr")
  if [ "$(printf '%s\n' "$lines" | grep -c .)" != 1 ] || [[ "$lines" != *"$edge/$capture"* ]]; then
    echo "FAIL $capture: standard error '$lines'"; failures=$((failures + 1))
  fi
done
# A measurement stopped in the silence of gap.pcap and started again: the
# replay goes on where it stopped, its seconds counted from the next frame,
# and its start (so its name) is that frame's time.
dir="$work/resumed"
mkdir -p "$dir"
name=$(TZ=UTC python3 "$here/expected_flg.py" "$edge/gap-tail.pcap" "$dir/expected")
(cd "$dir" && TZ=UTC timeout 120 "$TORMA" -r "$edge/gap.pcap" --speed lockstep --display none \
    --keys "F1 F1 wait:5 F1 F1 eof F1 F5 Enter F8 F8" > /dev/null 2>&1)
if [ $? -ne 0 ] || ! cmp -s "$dir/expected" "$dir/$name"; then
  echo "FAIL: a measurement started again: want $name, got $(cd "$dir" && ls ./*.FLG)"
  failures=$((failures + 1))
fi

# A measurement stopped before the file has played out: the seconds stepped
# until F1 are saved, each exactly that second of the capture.
dir="$work/stopped"
mkdir -p "$dir"
name=$(TZ=UTC python3 "$here/expected_flg.py" "$edge/long.pcap" "$dir/expected")
(cd "$dir" && TZ=UTC timeout 120 "$TORMA" -r "$edge/long.pcap" --speed lockstep --display none \
    --keys "F1 F1 wait:20 F1 F5 Enter F8 F8" > /dev/null 2>&1)
steps=$(iconv -f CP932 -t UTF-8 "$dir/$name" 2>/dev/null | sed -n 's/^測定時間\[s\]：, //p' | tr -d '\r')
if [ -z "$steps" ] || [ "$steps" -lt 20 ] || [ "$steps" -ge 400 ] ||
   ! cmp -s <(head -n $((7 + steps)) "$dir/expected" | LC_ALL=C sed "5d") \
             <(LC_ALL=C sed "5d" "$dir/$name"); then
  echo "FAIL: a measurement stopped before the end: $steps seconds"
  failures=$((failures + 1))
fi

# A save that fails half-way (a file size limit stands for a full disk): the
# message box says so, the earlier file stays and no partial file is left.
dir="$work/full"
mkdir -p "$dir"
printf 'earlier\r\n' > "$dir/09302330.FLG"
(cd "$dir" && trap '' XFSZ && ulimit -f 16 && TZ=UTC timeout 120 "$TORMA" -r "$edge/hour.pcap" \
    --speed lockstep --display none --keys "F1 F1 eof F1 F5 text:box.txt Enter F8 F8" \
    > /dev/null 2>&1)
if [ $? -ne 0 ] || ! sed -n 11p "$dir/box.txt" | grep -q "^ \{23\}書き込みに失敗しました " ||
   [ "$(cat "$dir/09302330.FLG")" != $'earlier\r' ] || [ "$(ls "$dir" | wc -l)" != 2 ]; then
  echo "FAIL: a save to a full disk:"; sed -n 10,12p "$dir/box.txt"; ls "$dir"
  failures=$((failures + 1))
fi
exit $((failures > 0))
