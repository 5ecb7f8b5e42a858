#!/usr/bin/env bash
# --direction on a live interface, from outside: a veth pair in a network
# namespace of its own, the program on one end. Frames come in from the peer
# and go out from the program's own end (a raw socket there, as this host's
# own traffic). With --direction in the analysis counts only those that came
# in; with both it counts them all, and monitor mode adds the transmit
# counters to the receive counters. Skipped (77) where it can't run as root or
# can't make a namespace; the namespace goes away also on failure.
set -u
command -v python3 > /dev/null || { echo "no python3"; exit 77; }
. "$TORMA_SOURCE_DIR/tests/support/veth_pair.sh"
veth_pair "live direction test" torma-t12 t12a t12b
export TZ=UTC
cd "$work" || exit 1
fail=0
incoming=40
outgoing=25

# send END COUNT SOURCE: COUNT IPv4 frames of 100 bytes out of END.
send() {
  ip netns exec "$ns" python3 - "$1" "$2" "$3" <<'PY'
import socket, struct, sys
end, count, source = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
s.bind((end, 0))
for i in range(count):
    head = b'\xff' * 6 + b'\x02\x12\x00\x00\x00' + bytes([source]) + b'\x08\x00'
    ip = b'\x45\x00\x00\x56\x00\x01\x40\x00\x40\x11\x00\x00' + bytes([10, 0, 0, source]) + \
        bytes([10, 0, 0, 254])
    s.send(head + ip + bytes(100 - len(head) - len(ip)))
PY
}

# measure DIRECTION MODE_KEY: a measurement from the text dump until after
# both sets of frames are sent, then saved.
measure() {
  rm -f started.txt ./*.ALG ./*.FLG
  ip netns exec "$ns" "$TORMA" -i t12a --direction "$1" --display none \
    --keys "$2 F1 text:started.txt wait:4 F1 F5 Enter F8 F8" > stdout 2> stderr &
  local pid=$!
  for _ in $(seq 100); do [ -f started.txt ] && break; sleep 0.1; done
  [ -f started.txt ] || { echo "FAIL: the measurement did not start"; cat stderr; return 1; }
  send t12b "$incoming" 1 || { echo "FAIL: sending in"; return 1; }
  send t12a "$outgoing" 2 || { echo "FAIL: sending out"; return 1; }
  wait "$pid"
  local code=$?
  [ "$code" = 0 ] || { echo "FAIL: exit code $code"; cat stderr; return 1; }
}

# total_frames FILE: the .ALG's total of frames.
total_frames() { iconv -f CP932 -t UTF-8 "$1" | tr -d '\r' | sed -n 's/^合計フレーム数：, //p'; }

for run in "in $incoming" "both $((incoming + outgoing))"; do
  direction=${run% *}
  want=${run#* }
  measure "$direction" F2 || { fail=1; continue; }
  got=$(ls ./*.ALG 2> /dev/null | head -n 1)
  if [ -z "$got" ]; then
    echo "FAIL: --direction $direction: no .ALG file"; fail=1; continue
  fi
  frames=$(total_frames "$got")
  [ "$frames" = "$want" ] ||
    { echo "FAIL: --direction $direction: $frames frames analysed, want $want"; fail=1; }
  # The station that only sent out is seen only with both.
  stations=$(iconv -f CP932 -t UTF-8 "$got" | grep -c '^ *[0-9]*,02:12:00:00:00:0[12],')
  [ "$stations" = "$([ "$direction" = both ] && echo 2 || echo 1)" ] ||
    { echo "FAIL: --direction $direction: $stations of the two stations"; fail=1; }
done

for run in "in $incoming" "both $((incoming + outgoing))"; do
  direction=${run% *}
  want=${run#* }
  measure "$direction" F1 || { fail=1; continue; }
  got=$(ls ./*.FLG 2> /dev/null | head -n 1)
  [ -n "$got" ] || { echo "FAIL: --direction $direction: no .FLG file"; fail=1; continue; }
  counted=$(tail -n +8 "$got" | awk -F', ' '{ f += $2 } END { print f }')
  [ "$counted" = "$want" ] ||
    { echo "FAIL: --direction $direction: monitor counted $counted frames, want $want"; fail=1; }
done

# --link-speed auto on a veth end: the speed the kernel reports for it (some
# kernels give veth 10000 Mbit/s) named in the driver panel, or, where it
# reports none, 10 Mbit/s and one line that says so.
ip netns exec "$ns" "$TORMA" -i t12a --link-speed auto --display none \
  --keys "text:menu.txt F8" > stdout 2> stderr
megabits=$(ip netns exec "$ns" cat /sys/class/net/t12a/speed 2> /dev/null || echo -1)
panel=$(sed -n 17p menu.txt | sed 's/^ *MTU[^：]*： [0-9]* *//; s/ *$//')
if [ "${megabits:--1}" -gt 0 ] 2> /dev/null && [ "$megabits" != 10 ]; then
  want=$(python3 -c "m = $megabits
print('Link     ： ' + ('%g Gbit/s' % (m / 1000) if m >= 1000 else '%d Mbit/s' % m))")
  [ "$panel" = "$want" ] && [ ! -s stderr ] ||
    { echo "FAIL: --link-speed auto on t12a ($megabits Mbit/s): '$panel'"; cat stderr; fail=1; }
else
  grep -qx "torma: --link-speed auto: t12a reports no speed, taken as 10 Mbit/s" stderr &&
    [ -z "$panel" ] || { echo "FAIL: --link-speed auto on t12a:"; cat stderr; fail=1; }
fi

# Without the right to capture: the reason, then the one line that tells how
# to capture without root, naming this program.
if command -v setpriv > /dev/null; then
  ip netns exec "$ns" setpriv --reuid=65534 --regid=65534 --clear-groups \
    "$TORMA" -i t12a --display none --keys "F8" > stdout 2> stderr
  hint="torma: to capture without root: sudo setcap cap_net_raw,cap_net_admin+ep $(readlink -f "$TORMA")"
  grep -q "^torma: interface t12a: .*permission" stderr && grep -qxF "$hint" stderr ||
    { echo "FAIL: no permission hint:"; cat stderr; fail=1; }
fi
exit $fail
