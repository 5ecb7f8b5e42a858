#!/usr/bin/env bash
# Measurements on a live interface, from outside: a veth pair in a network
# namespace of its own, the program on one end (-i), a known mix of frames
# sent from the other (every protocol class and framing, every size class up
# to jumbo frames, a dozen stations, IP learning). The .ALG file of an
# analysis must give the totals, the protocol and size lines and the station
# lines that the frames give (tests/analysis/expected_alg.py over the same
# frames as a pcap); the .FLG file of a monitor measurement, taken from the
# interface's own counters, every frame and no error.
# Skipped (77) where it can't run as root or can't make a namespace; the
# namespace goes away also on failure.
set -u
command -v python3 > /dev/null || { echo "no python3"; exit 77; }
. "$TORMA_SOURCE_DIR/tests/support/veth_pair.sh"
veth_pair "live analysis test" torma-alive ta tb 9000
export TZ=UTC
cd "$work" || exit 1

# The frames, also as a pcap for the expected figures.
python3 - "$TORMA_SOURCE_DIR/tools" frames.pcap <<'PY' || exit 1
import sys
sys.path.insert(0, sys.argv[1])
import make_edge_captures as m
frames = m.llc_capture() + m.names_capture() + m.sizes_capture() + m.stations_capture()[:40]
# What a veth pair carries: whole frames of 14 to 9014 bytes.
frames = [f for f in frames if len(f[1]) == f[2] and 14 <= f[2] <= 9014]
t0 = frames[0][0]
frames = [(t0 + i * 1000, data, wire) for i, (_, data, wire) in enumerate(frames)]
frames[-1] = (t0 + 2 * m.NS,) + frames[-1][1:]  # a measurement of whole seconds
open(sys.argv[2], 'wb').write(m.pcap_bytes(frames))
PY
python3 "$TORMA_SOURCE_DIR/tests/analysis/expected_alg.py" frames.pcap expected.alg > /dev/null

# measure KEYS: a run whose measurement goes from the text dump until after
# the frames are sent.
measure() {
  rm -f started.txt
  ip netns exec "$ns" "$TORMA" -i ta --display none --keys "$1" > stdout 2> stderr &
  local pid=$!
  for _ in $(seq 100); do [ -f started.txt ] && break; sleep 0.1; done
  [ -f started.txt ] || { echo "FAIL: the measurement did not start"; cat stderr; return 1; }
  local support="$TORMA_SOURCE_DIR/tests/support"
  ip netns exec "$ns" python3 - frames.pcap "$support" <<'PY' || { echo "FAIL: sending"; return 1; }
import socket, sys
sys.path.insert(0, sys.argv[2])
from capture_file import read_capture
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
s.bind(('tb', 0))
for _, data, _ in read_capture(sys.argv[1])[1]:
    s.send(data)
PY
  wait "$pid"
  local code=$?
  [ "$code" = 0 ] || { echo "FAIL: exit code $code"; cat stderr; return 1; }
}
fail=0

measure "F2 F1 text:started.txt wait:4 F1 F5 Enter F8 F8" || fail=1
got=$(ls ./*.ALG 2> /dev/null | head -n 1)
if [ -z "$got" ]; then
  echo "FAIL: no .ALG file"; fail=1
else
  # Start, elapsed time and peaks depend on when the frames came; everything
  # else is the frames'.
  drop='4d;5d;10d;11d'
  if ! cmp -s <(sed "$drop" expected.alg) <(sed "$drop" "$got"); then
    echo "FAIL: $got differs from the frames sent:"
    diff <(sed "$drop" expected.alg | iconv -f CP932 -t UTF-8) \
         <(sed "$drop" "$got" | iconv -f CP932 -t UTF-8) | head -n 20
    fail=1
  fi
fi

measure "F1 F1 text:started.txt wait:4 F1 F5 Enter F8 F8" || fail=1
got=$(ls ./*.FLG 2> /dev/null | head -n 1)
sent=$(python3 -c "import sys; sys.path.insert(0, '$TORMA_SOURCE_DIR/tests/support')
from capture_file import read_capture; print(len(read_capture('frames.pcap')[1]))")
if [ -z "$got" ]; then
  echo "FAIL: no .FLG file"; fail=1
else
  counted=$(tail -n +8 "$got" | awk -F', ' '{ f += $2; e += $4 } END { print f, e }')
  [ "$counted" = "$sent 0" ] ||
    { echo "FAIL: $got counts frames and errors '$counted', sent $sent"; fail=1; }
fi
exit $fail
