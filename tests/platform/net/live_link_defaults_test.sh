#!/usr/bin/env bash
# What a live capture takes from the interface without being told: its speed
# (the kernel's, or 10 Mbit/s and one line where it reports none), and one
# line when its receive offloads merge frames (GRO, LRO). A veth pair in a
# network namespace of its own; skipped (77) where that can't be made.
set -u
command -v python3 > /dev/null || { echo "no python3"; exit 77; }
. "$TORMA_SOURCE_DIR/tests/support/veth_pair.sh"
veth_pair "live link defaults test" torma-link tla tlb
cd "$work" || exit 1
fail=0

# run ARGS...: the main menu's text dump and F8, on tla.
run() {
  ip netns exec "$ns" "$TORMA" -i tla --display none "$@" --keys "text:menu.txt F8" \
    > stdout 2> stderr
  local code=$?
  [ "$code" = 0 ] || { echo "FAIL: exit code $code of $*"; cat stderr; fail=1; }
}
panel() { sed -n 17p menu.txt | sed 's/^ *MTU[^：]*： [0-9]* *//; s/ *$//'; }

# No --link-speed on a live interface is --link-speed auto.
run
megabits=$(ip netns exec "$ns" cat /sys/class/net/tla/speed 2> /dev/null || echo -1)
if [ "${megabits:--1}" -gt 0 ] 2> /dev/null && [ "$megabits" != 10 ]; then
  want=$(python3 -c "m = $megabits
print('Link     ： ' + ('%g Gbit/s' % (m / 1000) if m >= 1000 else '%d Mbit/s' % m))")
  [ "$(panel)" = "$want" ] && ! grep -q 'link-speed' stderr ||
    { echo "FAIL: tla ($megabits Mbit/s) without --link-speed: '$(panel)'"; cat stderr; fail=1; }
else
  [ "$(grep -c 'reports no speed, taken as 10 Mbit/s' stderr)" = 1 ] && [ -z "$(panel)" ] ||
    { echo "FAIL: tla without --link-speed:"; cat stderr; fail=1; }
fi
# A speed named is taken as it is, without a word.
run --link-speed 10M
[ -z "$(panel)" ] && ! grep -q 'speed' stderr ||
  { echo "FAIL: --link-speed 10M: '$(panel)'"; cat stderr; fail=1; }

# set_gro on|off: GRO of tla through the ethtool request; false where the
# kernel refuses to change it.
set_gro() {
  ip netns exec "$ns" python3 - "$1" << 'PY'
import ctypes, fcntl, socket, struct, sys
SIOCETHTOOL, ETHTOOL_SGRO, ETHTOOL_GGRO = 0x8946, 0x2c, 0x2b
want = 1 if sys.argv[1] == 'on' else 0
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
def ask(command, value):
    data = bytearray(struct.pack('II', command, value))  # struct ethtool_value
    buffer = (ctypes.c_char * len(data)).from_buffer(data)
    request = struct.pack('16sP', b'tla', ctypes.addressof(buffer)) + bytes(16)
    fcntl.ioctl(s, SIOCETHTOOL, request)
    return struct.unpack('II', bytes(data))[1]
try:
    ask(ETHTOOL_SGRO, want)
    sys.exit(0 if ask(ETHTOOL_GGRO, 0) == want else 1)
except OSError:
    sys.exit(1)
PY
}
hint='ethtool -K tla gro off lro off'
if set_gro on; then
  run
  [ "$(grep -c "^torma: tla merges received frames (GRO).*$hint\$" stderr)" = 1 ] ||
    { echo "FAIL: no line about GRO on tla:"; cat stderr; fail=1; }
  grep -q "merges received frames" stdout && { echo "FAIL: the GRO line on standard output"; fail=1; }
else
  echo "live link defaults test: GRO of a veth end can't be switched on here, not checked"
fi
if set_gro off; then
  run
  grep -q 'merges received frames' stderr && { echo "FAIL: a line about GRO that is off:"; cat stderr; fail=1; }
fi
exit $fail
