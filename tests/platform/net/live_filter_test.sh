#!/usr/bin/env bash
# A capture filter on a live interface, from outside: a veth pair in a network
# namespace of its own, the program on one end (-i) with a filter expression,
# a known mix of frames sent from the other. The kernel hands on only what
# passes, so the .ALG of an analysis must be what the frames tcpdump's same
# expression picks out of the same frames give; and monitor mode, whose
# figures are the interface's counters without a filter, counts with one the
# frames that pass and no others.
# Skipped (77) where it can't run as root or can't make a namespace; the
# namespace goes away also on failure.
set -u
command -v python3 > /dev/null || { echo "no python3"; exit 77; }
command -v tcpdump > /dev/null || { echo "no tcpdump"; exit 77; }
. "$TORMA_SOURCE_DIR/tests/support/veth_pair.sh"
veth_pair "live filter test" torma-filter fa fb 9000
export TZ=UTC
cd "$work" || exit 1

python3 - "$TORMA_SOURCE_DIR/tools" frames.pcap <<'PY' || exit 1
import sys
sys.path.insert(0, sys.argv[1])
import make_edge_captures as m
frames = m.llc_capture() + m.names_capture() + m.sizes_capture() + m.stations_capture()[:40]
frames = [f for f in frames if len(f[1]) == f[2] and 14 <= f[2] <= 9014]
t0 = frames[0][0]
frames = [(t0 + i * 1000, data, wire) for i, (_, data, wire) in enumerate(frames)]
frames[-1] = (t0 + 2 * m.NS,) + frames[-1][1:]
open(sys.argv[2], 'wb').write(m.pcap_bytes(frames))
PY
count() {
  python3 -c "import sys; sys.path.insert(0, '$TORMA_SOURCE_DIR/tests/support')
from capture_file import read_capture; print(len(read_capture(sys.argv[1])[1]))" "$1"
}

# measure FILTER KEYS: a run whose measurement goes from the text dump until
# after the frames are sent.
measure() {
  rm -f started.txt ./*.ALG ./*.FLG
  ip netns exec "$ns" "$TORMA" -i fa --display none --keys "$2" -f "$1" > stdout 2> stderr &
  local pid=$!
  for _ in $(seq 100); do [ -f started.txt ] && break; sleep 0.1; done
  [ -f started.txt ] || { echo "FAIL: the measurement did not start"; cat stderr; return 1; }
  local support="$TORMA_SOURCE_DIR/tests/support"
  ip netns exec "$ns" python3 - frames.pcap "$support" <<'PY' || { echo "FAIL: sending"; return 1; }
import socket, sys
sys.path.insert(0, sys.argv[2])
from capture_file import read_capture
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
s.bind(('fb', 0))
for _, data, _ in read_capture(sys.argv[1])[1]:
    s.send(data)
PY
  wait "$pid"
  local code=$?
  [ "$code" = 0 ] || { echo "FAIL: exit code $code"; cat stderr; return 1; }
}
fail=0
sent=$(count frames.pcap)

for expression in "ip" "not ip and not arp" "ether src 02:00:00:00:00:01 or arp"; do
  tcpdump -r frames.pcap -w picked.pcap "$expression" 2> /dev/null
  picked=$(count picked.pcap)
  if [ "$picked" = 0 ] || [ "$picked" = "$sent" ]; then
    echo "FAIL: '$expression' picks $picked of $sent frames: not a case"; fail=1; continue
  fi
  python3 "$TORMA_SOURCE_DIR/tests/analysis/expected_alg.py" picked.pcap expected.alg > /dev/null

  measure "$expression" "F2 F1 text:started.txt wait:4 F1 F5 Enter F8 F8" || { fail=1; continue; }
  got=$(ls ./*.ALG 2> /dev/null | head -n 1)
  # Start, elapsed time and peaks depend on when the frames came.
  drop='4d;5d;10d;11d'
  if [ -z "$got" ] || ! cmp -s <(sed "$drop" expected.alg) <(sed "$drop" "$got"); then
    echo "FAIL: '$expression': ${got:-no .ALG} differs from the frames tcpdump picks:"
    [ -n "$got" ] && diff <(sed "$drop" expected.alg | iconv -f CP932 -t UTF-8) \
                          <(sed "$drop" "$got" | iconv -f CP932 -t UTF-8) | head -n 20
    fail=1
  fi

  measure "$expression" "F1 F1 text:started.txt wait:4 F1 F5 Enter F8 F8" || { fail=1; continue; }
  got=$(ls ./*.FLG 2> /dev/null | head -n 1)
  counted=$([ -n "$got" ] && tail -n +8 "$got" | awk -F', ' '{ f += $2; e += $4 } END { print f, e }')
  [ "$counted" = "$picked 0" ] ||
    { echo "FAIL: '$expression': monitor mode counts '$counted', tcpdump picks $picked"; fail=1; }
  echo "ok   '$expression': $picked of $sent frames"
done
exit $fail
