#!/usr/bin/env bash
# Replays with extreme time stamps, from outside: pcapng stamps past 2^63 ns,
# a huge if_tsoffset, if_tsresol 0 with a huge stamp, and a jump forward of
# more than 30 days end the replay where they are, like a damaged record, in
# one line naming the frame (at the first frame the capture is refused, and
# no file is named after a made-up date); a stop during a long gap in the
# stamps ends the run whether the replay is paced or in lockstep.
set -u
[ -x "${TORMA:-}" ] || { echo "TORMA not set"; exit 77; }
command -v python3 > /dev/null || { echo "no python3"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work" || exit 1
export TZ=UTC
fail=0
check() { if [ "$1" != "$2" ]; then echo "FAIL: $3: got '$1', want '$2'"; fail=1; fi; }

python3 - "$TORMA_SOURCE_DIR/tools" << 'PY' || exit 1
import struct, sys
sys.path.insert(0, sys.argv[1])
import make_edge_captures as m

t0 = m.whole(2024, 1, 1, 0, 0, 0)
e = m.ether(m.mac(1), m.mac(2), 0x0800, 60)


def pcapng(stamps, tsresol=9, tsoffset=None):
    """Enhanced packet blocks with the raw 64-bit stamps given."""
    shb = m.block(0x0A0D0D0A, struct.pack('<IHHq', 0x1A2B3C4D, 1, 0, -1))
    options = struct.pack('<HHB', 9, 1, tsresol) + b'\0\0\0'
    if tsoffset is not None:
        options += struct.pack('<HHq', 14, 8, tsoffset)
    idb = m.block(1, struct.pack('<HHI', 1, 0, 0) + options + struct.pack('<HH', 0, 0))
    out = [shb, idb]
    for ticks in stamps:
        out.append(m.block(6, struct.pack('<IIIII', 0, ticks >> 32, ticks & 0xFFFFFFFF, len(e),
                                          len(e)) + e))
    return b''.join(out)


files = {
    # A good first frame, then a stamp at or past 2^63 ns.
    'late-ns.pcapng': pcapng([t0, t0 + m.NS, 2**63 + 5]),
    'last-ns.pcapng': pcapng([t0, 2**64 - 1]),
    # Seconds as the unit (if_tsresol 0) and a stamp of 2^40 s.
    'resol0.pcapng': pcapng([t0 // m.NS, t0 // m.NS + 1, 2**40], tsresol=0),
    # The interface's offset moves every stamp past 2106, or far before 1970.
    'offset.pcapng': pcapng([0, m.NS], tsoffset=2**62),
    'offset-back.pcapng': pcapng([0, m.NS], tsoffset=-2**40),
    # Jumps forward of 2^32 - a few seconds, and of a little more than 30 days.
    'jump.pcap': m.pcap_bytes([m.frame(t0, e), m.frame(t0 + m.NS, e),
                               m.frame((2**32 - 2) * m.NS, e)]),
    'month.pcap': m.pcap_bytes([m.frame(t0, e), m.frame(t0 + (30 * 86400 + 1) * m.NS, e)]),
    # 29 days: a long gap, but no damage.
    'gap.pcap': m.pcap_bytes([m.frame(t0, e), m.frame(t0 + m.NS, e),
                              m.frame(t0 + 29 * 86400 * m.NS, e)]),
}
for name, data in files.items():
    open(name, 'wb').write(data)
PY

# replay FILE SPEED: an analysis measurement until the file has played out,
# stopped and saved; the exit code, with standard error in err.txt.
replay() {
  rm -f ./*.ALG
  timeout 120 "$TORMA" -r "$1" --speed "$2" --display none \
    --keys "F2 F1 eof F1 F5 Enter F8 F8" > /dev/null 2> err.txt
}

# FILE, the frame after which the replay ends, and why.
cases=("late-ns.pcapng|2|time stamp out of range"
       "last-ns.pcapng|1|time stamp out of range"
       "resol0.pcapng|2|time stamp out of range (1099511627776 s since 1970)"
       "jump.pcap|2|frame 3 is stamped 2590900093 s after the frame before it, more than 30 days"
       "month.pcap|1|frame 2 is stamped 2592001 s after the frame before it, more than 30 days")
for speed in lockstep 1000000; do
  for c in "${cases[@]}"; do
    IFS='|' read -r file frame reason <<< "$c"
    replay "$file" "$speed"
    check "$?" 0 "exit code of $file at $speed"
    check "$(grep -cF "$file: damaged record after frame $frame, replay ends there ($reason" \
      err.txt)" 1 "line about $file at $speed"
    check "$(wc -l < err.txt)" 1 "lines on standard error with $file at $speed"
    # In lockstep the DOS clock stands at the capture's time: the .ALG is
    # named after the last good frame's minute.
    if [ "$speed" = lockstep ]; then
      check "$(ls ./*.ALG 2> /dev/null)" "./01010000.ALG" ".ALG after $file"
    fi
  done
done

for file in offset.pcapng offset-back.pcapng; do
  replay "$file" lockstep
  check "$?" 255 "exit code of $file"
  check "$(grep -c "time stamp out of range" err.txt)" 1 "reason given for $file"
  check "$(ls ./*.ALG 2> /dev/null | wc -l)" 0 ".ALG files after $file"
done

# A stop in the middle of a 29-day gap (paced or lockstep) ends the run: the
# driver's thread never runs out the gap first. A lockstep replay delivers a
# gap's quiet seconds in stretches, too fast for a signal a second later to
# find it there; with JSON lines every second is stepped alone, as it is
# watched, and the gap lasts.
for speed in lockstep 1; do
  watched=()
  [ "$speed" = lockstep ] && watched=(--json-lines /dev/null)
  for signal in INT TERM; do
    # timeout hands the signal on; a run that doesn't end is killed after a
    # minute and fails.
    timeout -s KILL 60 "$TORMA" -r gap.pcap --speed "$speed" --display none "${watched[@]}" \
      --keys "F2 F1 eof F1 F8 F8" > /dev/null 2> err.txt &
    pid=$!
    sleep 1
    kill -"$signal" "$pid"
    wait "$pid"
    check "$?" 3 "exit code of a SIG$signal in the gap at $speed"
  done
done

exit $fail
