#!/usr/bin/env bash
# Interface counters that start again during a monitor measurement (the veth
# pair deleted and made anew under its names): the seconds go on counting from
# the new start, so the .FLG and torma_frames_total hold every frame received
# and no second of billions, and one line on standard error names the reset.
# Skipped (77) where it can't run as root or can't make a namespace; the
# namespace goes away also on failure.
set -u
command -v python3 > /dev/null || { echo "no python3"; exit 77; }
. "$TORMA_SOURCE_DIR/tests/support/veth_pair.sh"
veth_pair "counter reset test" torma-reset ra rb
ip -n "$ns" link set lo up || exit 1
cd "$work" || exit 1
fail=0

# send COUNT: broadcast frames of 60 bytes from rb to ra.
send() {
  ip netns exec "$ns" python3 - "$1" << 'PY'
import socket, sys
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
s.bind(('rb', 0))
frame = b'\xff' * 6 + b'\x02\x00\x00\x00\x00\x01' + b'\x08\x06' + bytes(46)
for _ in range(int(sys.argv[1])):
    s.send(frame)
PY
}

# wait_file FILE: up to 20 s for FILE to appear.
wait_file() {
  for _ in $(seq 200); do [ -f "$1" ] && return 0; sleep 0.1; done
  return 1
}

ip netns exec "$ns" timeout 120 "$TORMA" -i ra --display none --metrics 9100 \
  --keys "F1 F1 text:started.txt wait:6 F1 text:stopped.txt F5 Enter wait:5 F8 F8" \
  > stdout 2> stderr &
pid=$!
wait_file started.txt || { echo "FAIL: the measurement did not start"; cat stderr; exit 1; }
send 300 || fail=1
sleep 1.5
# The pair again under the same names: its counters start from 0.
ip -n "$ns" link del ra || fail=1
ip -n "$ns" link add ra type veth peer name rb || fail=1
ip -n "$ns" link set ra up && ip -n "$ns" link set rb up || fail=1
sleep 1
send 100 || fail=1

wait_file stopped.txt || { echo "FAIL: the measurement did not stop"; cat stderr; fail=1; }
# torma_frames_total while the run lingers after the save.
scraped=$(ip netns exec "$ns" python3 - << 'PY'
import urllib.request
text = urllib.request.urlopen('http://127.0.0.1:9100/metrics', timeout=10).read().decode()
print(next((l.split()[-1] for l in text.splitlines() if l.startswith('torma_frames_total')), ''))
PY
)
wait "$pid"
code=$?
[ "$code" = 0 ] || { echo "FAIL: exit code $code"; cat stderr; fail=1; }

[ "$scraped" = 400 ] || { echo "FAIL: torma_frames_total '$scraped', sent 400"; fail=1; }
flg=$(ls ./*.FLG 2> /dev/null | head -n 1)
if [ -z "$flg" ]; then
  echo "FAIL: no .FLG file"
  fail=1
else
  counted=$(tail -n +8 "$flg" | awk -F', ' '{ f += $2; if ($2 > most) most = $2 } END { print f, most }')
  read -r total most <<< "$counted"
  [ "$total" = 400 ] || { echo "FAIL: $flg counts $total frames, sent 400"; fail=1; }
  [ "${most:-0}" -le 300 ] || { echo "FAIL: $flg has a second of $most frames"; fail=1; }
fi
# (Beside the line of the capture that lost its interface.)
resets=$(grep -c 'counters started again' stderr)
if [ "$resets" != 1 ] ||
  ! grep -q '^torma: interface ra: its counters started again (rx_packets went from 300 to ' stderr; then
  echo "FAIL: standard error has not one line naming the reset:"
  cat stderr
  fail=1
fi
exit $fail
