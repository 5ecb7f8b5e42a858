#!/usr/bin/env bash
# Live capture at burst rates, from outside, on a veth pair in a network
# namespace of its own, with tools/frame_sender:
# - a burst of 150,000 60-byte frames from 100 stations, as fast as the
#   sender goes (well above the rate that an earlier capture lost frames at),
#   is counted whole: the .ALG total is what the interface received, every
#   station has its share, and no lost-frame line is written;
# - a capture forced to lose (a ring of 256 KiB, the program stopped with
#   SIGSTOP while a burst arrives) names every frame it lost: the .ALG total
#   and the line "N frames lost by the capture during the measurement of
#   MM/DD hh:mm" (the .ALG's start) add up to what the interface received.
# Neither depends on the machine's speed: the ring (64 MiB of blocks that hold
# several hundred thousand small frames) holds the whole first burst, and the
# stopped program can take none of the second.
# Skipped (77) where it can't run as root or can't make a namespace; the
# namespace goes away also on failure.
set -u
sender="${TORMA_BUILD_DIR:?}/frame_sender"
pid=""
extra_cleanup() { [ -n "$pid" ] && { kill -CONT "$pid"; kill "$pid"; } 2> /dev/null; }
. "$TORMA_SOURCE_DIR/tests/support/veth_pair.sh"
veth_pair "live loss test" torma-t11-loss t11a t11b
[ -x "$sender" ] || { echo "live loss test: $sender missing"; exit 1; }
export TZ=UTC
rx() { ip netns exec "$ns" cat /sys/class/net/t11a/statistics/rx_packets; }
fail=0

# run NAME KEYS [host options]: starts the program in its own folder; returns
# once the measurement runs (set_rcv_mode has returned: the capture is open).
run() {
  local dir="$work/$1" keys=$2
  shift 2
  mkdir -p "$dir"
  (cd "$dir" && exec ip netns exec "$ns" "$TORMA" -i t11a --display none --keys "$keys" "$@") \
    > "$dir/stdout" 2> "$dir/stderr" &
  pid=$!
  for _ in $(seq 300); do [ -f "$dir/started.txt" ] && return 0; sleep 0.1; done
  echo "FAIL: $1: the measurement did not start"; cat "$dir/stderr"
  return 1
}

# finish NAME: waits for the end; the .ALG's total frames in $total and its
# start (MM/DD hh:mm) in $start.
finish() {
  local dir="$work/$1" code
  wait "$pid"
  code=$?
  pid=""
  [ "$code" = 0 ] || { echo "FAIL: $1: exit code $code"; cat "$dir/stderr"; return 1; }
  alg=$(ls "$dir"/*.ALG 2> /dev/null | head -n 1)
  [ -n "$alg" ] || { echo "FAIL: $1: no .ALG"; return 1; }
  total=$(tr -d '\r' < "$alg" | sed -n 9p | awk -F', ' '{ print $2 }')
  start=$(tr -d '\r' < "$alg" | sed -n 4p |
    awk -F', ' '{ split($2, d, "/"); split($3, t, ":"); print d[2] "/" d[3] " " t[1] ":" t[2] }')
}

# A burst that the ring holds whole.
keys="F2 F1 text:started.txt wait:8 F1 F5 Enter F8 F8"
if run burst "$keys"; then
  before=$(rx)
  ip netns exec "$ns" "$sender" t11b burst:150000 4 100 60 > "$work/burst.sent" ||
    { echo "FAIL: sending"; fail=1; }
  after=$(rx)
  if finish burst; then
    offered=$((after - before))
    [ "$offered" -ge 150000 ] || { echo "FAIL: the interface received only $offered"; fail=1; }
    [ "$total" = "$offered" ] ||
      { echo "FAIL: burst: the .ALG counts $total frames, the interface received $offered"; fail=1; }
    # 100 stations of 1500 frames each (the sender's threads take turns
    # over them, so every station's count is exact).
    shares=$(tr -d '\r' < "$alg" | tail -n +23 | awk -F', *' '{ print $NF + 0 }' | sort | uniq -c |
      awk '{ print $1 "x" $2 }')
    [ "$shares" = "100x1500" ] || { echo "FAIL: burst: station counts $shares"; fail=1; }
    if grep -q "lost" "$work/burst/stderr"; then
      echo "FAIL: burst: a loss was reported:"; cat "$work/burst/stderr"; fail=1
    fi
  else
    fail=1
  fi
else
  fail=1
fi

# A capture made to lose: one ring block, and the program stopped while the
# burst arrives.
keys="F2 F1 text:started.txt wait:6 F1 F5 Enter F8 F8"
if run forced "$keys" --capture-buffer 256k; then
  before=$(rx)
  kill -STOP "$pid"
  ip netns exec "$ns" "$sender" t11b burst:50000 2 100 60 > "$work/forced.sent" ||
    { echo "FAIL: sending"; fail=1; }
  after=$(rx)
  kill -CONT "$pid"
  if finish forced; then
    offered=$((after - before))
    line=$(grep "frames lost by the capture" "$work/forced/stderr")
    lost=$(echo "$line" | awk '{ print $1 }')
    expected="$lost frames lost by the capture during the measurement of $start"
    if [ -z "$line" ] || [ "$line" != "$expected" ]; then
      echo "FAIL: forced: the loss line is '$line', expected '$expected'"; fail=1
    elif [ $((total + lost)) != "$offered" ]; then
      echo "FAIL: forced: $total counted + $lost lost, the interface received $offered"; fail=1
    elif [ "$lost" -lt $((offered - 2000)) ]; then
      # A ring of 256 KiB holds under 2000 frames.
      echo "FAIL: forced: only $lost of $offered lost while the program stood"; fail=1
    fi
    [ "$(grep -c lost "$work/forced/stderr")" = 1 ] ||
      { echo "FAIL: forced: more than one loss line:"; cat "$work/forced/stderr"; fail=1; }
  else
    fail=1
  fi
else
  fail=1
fi
exit $fail
