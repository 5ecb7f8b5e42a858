#!/usr/bin/env bash
# The terminal display in English under the C locale: the program in a tmux
# pane of 80 x 25 on the demo source shows plain ASCII (its pictures as
# coloured spaces, no block elements, no replacement characters), and Esc
# followed by a digit acts as the function key.
set -u
command -v tmux > /dev/null || { echo "tmux is not installed"; exit 77; }
: "${TORMA:?TORMA names the program}"
export LC_ALL=C.UTF-8  # tmux's own; the program runs under C

work=$(mktemp -d)
sock="$work/tmux"
fail=0
cleanup() {
  tmux -S "$sock" kill-server 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cat > "$work/run.sh" << 'EOF2'
#!/bin/sh
cd "$1" || exit 1
LC_ALL=C "$TORMA" --display terminal --driver demo --lang en
echo $? > rc
exec sleep 600
EOF2
tmux -S "$sock" -f /dev/null new-session -d -s t -x 80 -y 25 \
  "env -u DISPLAY -u WAYLAND_DISPLAY -u TORMA_LANG TORMA='$TORMA' \
   ASAN_OPTIONS='${ASAN_OPTIONS:-}:handle_segv=0' sh '$work/run.sh' '$work'"

pane() { tmux -S "$sock" capture-pane -p -t t:0.0; }
# wait_for TEXT: up to 20 s for TEXT to show in the pane.
wait_for() {
  for _ in $(seq 200); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "FAIL: '$1' never showed"
  pane
  fail=1
  return 1
}
# Only printable ASCII in the pane.
expect_ascii() {
  if pane | LC_ALL=C grep -q '[^ -~]'; then
    echo "FAIL: $1: the pane holds more than printable ASCII:"
    pane | LC_ALL=C grep -n '[^ -~]' | head -5
    fail=1
  fi
}

wait_for "Packet driver, part 2" && expect_ascii "main menu"
wait_for "Monitor   Analysis"
tmux -S "$sock" send-keys -t t:0.0 Escape
sleep 0.2
tmux -S "$sock" send-keys -t t:0.0 1  # Esc 1: F1, monitor mode
wait_for "Monitor mode" && expect_ascii "monitor mode"
tmux -S "$sock" send-keys -t t:0.0 Escape 1  # F1 again: a measurement
wait_for "Zoom +" && sleep 2.5 && expect_ascii "monitor measurement"
tmux -S "$sock" send-keys -t t:0.0 Escape 1 Escape 8 Escape 8
for _ in $(seq 200); do
  [ -s "$work/rc" ] && break
  sleep 0.1
done
if [ "$(cat "$work/rc" 2> /dev/null)" != 0 ]; then
  echo "FAIL: the run did not end with 0 after Esc 8 (rc '$(cat "$work/rc" 2> /dev/null)')"
  pane
  fail=1
fi
exit $fail
