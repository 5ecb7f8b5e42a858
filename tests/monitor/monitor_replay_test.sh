#!/usr/bin/env bash
# Lockstep replay of a capture through monitor mode, saved as a .FLG file and
# compared with what the capture's own timestamps and lengths give.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
captures="${TORMA_CAPTURES:-$TORMA_SOURCE_DIR/tests/captures}"
[ -x "${TORMA:-}" ] || { echo "TORMA not set"; exit 77; }
command -v python3 > /dev/null || { echo "no python3"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

replay() {  # capture [time zone]
  local capture="$1" name
  export TZ="${2:-${TZ:-UTC}}"
  local dir="$work/$(basename "$capture" .pcap)"
  mkdir -p "$dir"
  python3 "$here/expected_flg.py" "$capture" > "$dir/expected" || return 1
  name="$(head -n 1 "$dir/expected")"
  # Main menu F1, start, until the file has played, stop, save, close the
  # message box, back, exit.
  (cd "$dir" && timeout 120 "$TORMA" -r "$capture" --speed lockstep --display none \
      --keys "F1 F1 eof F1 F5 Enter F8 F8" > "$dir/stdout" 2> "$dir/stderr")
  local rc=$?
  if [ $rc -ne 0 ]; then
    echo "FAIL $capture: exit code $rc"; cat "$dir/stderr"; return 1
  fi
  if [ ! -f "$dir/$name" ]; then
    echo "FAIL $capture: no $name; found:"; ls "$dir"; return 1
  fi
  python3 - "$dir/$name" "$dir/expected" <<'PY'
import sys
raw = open(sys.argv[1], "rb").read()
expected = open(sys.argv[2], encoding="utf-8").read().split("\n")[1:-1]
problems = []
if not raw.endswith(b"\r\n"):
    problems.append("last line does not end with CR LF")
if raw.replace(b"\r\n", b"").count(b"\n") or raw.replace(b"\r\n", b"").count(b"\r"):
    problems.append("a line end other than CR LF")
lines = raw.decode("cp932").split("\r\n")[:-1]
if len(lines) != len(expected):
    problems.append("%d lines, expected %d" % (len(lines), len(expected)))
for i, (got, want) in enumerate(zip(lines, expected)):
    ok = got.startswith(want) and len(got) > len(want) if i == 0 else got == want
    if not ok:
        problems.append("line %d: %r, expected %r" % (i + 1, got, want))
for p in problems[:10]:
    print("  " + p)
sys.exit(1 if problems else 0)
PY
  if [ $? -ne 0 ]; then echo "FAIL $capture"; return 1; fi
  if ls "$dir"/*.\$\$\$ > /dev/null 2>&1; then
    echo "FAIL $capture: temporary file left behind"; return 1
  fi
  echo "ok   $capture -> $name (TZ $TZ)"
}

# A capture shorter than a second: nothing to save, the message box says so
# and no file is written.
too_short() {  # capture
  local capture="$1" dir="$work/short"
  mkdir -p "$dir"
  (cd "$dir" && timeout 60 "$TORMA" -r "$capture" --speed lockstep --display none \
      --keys "F1 F1 eof F1 F5 text:box.txt Enter F8 F8" > /dev/null 2> "$dir/stderr")
  local rc=$?
  if [ $rc -ne 0 ]; then echo "FAIL $capture: exit code $rc"; return 1; fi
  if ls "$dir"/*.FLG > /dev/null 2>&1; then echo "FAIL $capture: a file was written"; return 1; fi
  if ! sed -n 11p "$dir/box.txt" | grep -q "^                        データがありません"; then
    echo "FAIL $capture: message box row 11: $(sed -n 11p "$dir/box.txt")"; return 1
  fi
  echo "ok   $capture: nothing to save"
}

for capture in wikipedia.pcap 802.1D_spanning_tree.pcap LLDP_and_CDP.pcap; do
  replay "$captures/$capture" || failures=$((failures + 1))
done
# A long quiet wire between a few frames, and local time away from UTC.
replay "$captures/mpls-in-vlan.pcap" Asia/Tokyo || failures=$((failures + 1))
replay "$captures/ipx.pcap" America/New_York || failures=$((failures + 1))
too_short "$captures/snap-arp.pcap" || failures=$((failures + 1))
exit $((failures > 0))
