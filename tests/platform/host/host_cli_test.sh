#!/usr/bin/env bash
# The host command line from outside: usage errors, --help, --version, SIGINT.
set -u
fail=0
check() { if [ "$1" != "$2" ]; then echo "FAIL: $3: got '$1', want '$2'"; fail=1; fi; }

for args in "--frobnicate" "--vector 60" "--vector 0x1f" "--clock 2026-02-30T00:00:00" \
            "--keys F9" "--display x11" "--speed 0" "--driver eth0" "--memory-limit 0" \
            "--keys eof" "--scale 0" "--scale 5" "--scale 2x"; do
  # shellcheck disable=SC2086
  out=$("$TORMA" $args --display none 2>&1 >/dev/null)
  code=$?
  check "$code" 255 "exit code of $args"
  first=$(printf '%s\n' "$out" | head -n1)
  case "$first" in torma:*) ;; *) echo "FAIL: $args: first line '$first'"; fail=1 ;; esac
  printf '%s\n' "$out" | grep -q '^usage: torma' || { echo "FAIL: $args: no usage"; fail=1; }
done

help=$("$TORMA" --help)
grep -q '^usage: torma' <<< "$help" || { echo "FAIL: --help"; fail=1; }
# It ends with the keys of each screen, in one short block that fits the
# terminal.
keys=$(sed -n '/^keys /,$p' <<< "$help")
for screen in "main menu" "monitor mode" "analysis mode" "capture list" "node list" "filters"; do
  grep -q "^  $screen  " <<< "$keys" || { echo "FAIL: --help: no keys of the $screen"; fail=1; }
done
[ "$(wc -l <<< "$keys")" -le 12 ] || { echo "FAIL: --help: keys block of $(wc -l <<< "$keys") lines"; fail=1; }
long=$(awk 'length($0) > 80' <<< "$keys")
[ -z "$long" ] || { echo "FAIL: --help: keys lines wider than 80 columns: $long"; fail=1; }
"$TORMA" --version | grep -q '0\.54' || { echo "FAIL: --version"; fail=1; }

# A wait for steps after a lockstep replay has played out (time has stopped
# for good) ends instead of hanging the run.
for capture in snap-arp.pcap wikipedia.pcap; do
  timeout 60 "$TORMA" -r "$TORMA_SOURCE_DIR/tests/captures/$capture" --speed lockstep \
    --display none --keys "F1 F1 eof wait:3 F1 F1 wait:2 F1 F8 F8" > /dev/null
  check "$?" 0 "exit code of a wait after the end of $capture"
done

# A capture plays only while a measurement runs: an eof outside one (on the
# main menu, on the monitor screen before F1 starts it) is over at once, with a
# line saying why, instead of waiting for ever.
for keys in "eof F8" "F1 eof F8 F8"; do
  out=$(timeout 60 "$TORMA" -r "$TORMA_SOURCE_DIR/tests/captures/snap-arp.pcap" --display none \
    --keys "$keys" 2>&1 > /dev/null)
  check "$?" 0 "exit code of --keys '$keys'"
  check "$(printf '%s\n' "$out" | grep -c 'eof outside a measurement')" 1 "lines about '$keys'"
done

# A window system named but not answering is none: no window that nobody
# sees (SDL would fall back to an offscreen one) but one line and 255, and
# without --display the terminal is tried instead.
for display in "--display sdl" ""; do
  # shellcheck disable=SC2086
  out=$(env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:9999 timeout 20 "$TORMA" --driver demo \
    $display --keys F8 2>&1 < /dev/null > /dev/null)
  check "$?" 255 "exit code with a dead DISPLAY and '$display'"
  check "$(printf '%s\n' "$out" | grep -c '^torma: ')" 1 "lines about the display with '$display'"
done

# SIGINT is Ctrl-Break: the run ends with 3 at any point after start-up.
"$TORMA" --driver demo --display none &
pid=$!
sleep 1
kill -INT "$pid"
wait "$pid"
check "$?" 3 "exit code after SIGINT"

exit $fail
