#!/usr/bin/env bash
# How long the program takes to end after SIGINT or SIGTERM, in the states a
# run can be in: the main menu, an analysis measurement of the demo source,
# a paced and a lockstep replay in the middle of a 29-day gap in the stamps,
# the capture list, a save to a pipe nobody reads, the end of a measurement
# and the node list with a HOSTS of 1 GiB (read at both). Each figure is the time
# from the signal to the program's exit, the median and the highest of
# REPEATS runs.
#   bench/stop_latency.sh [build dir] [repeats, default 5]
set -eu
build=$(cd "${1:-build}" && pwd)
repeats=${2:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
python3 - "$here/tools" << 'PY'
import sys
sys.path.insert(0, sys.argv[1])
import make_edge_captures as m
t0 = m.whole(2024, 1, 1, 0, 0, 0)
e = m.ether(m.mac(1), m.mac(2), 0x0800, 60)
open('gap.pcap', 'wb').write(m.pcap_bytes([m.frame(t0, e), m.frame(t0 + m.NS, e),
                                           m.frame(t0 + 29 * 86400 * m.NS, e)]))
PY
mkdir pipe && mkfifo pipe/NODE.INI
# A HOSTS of 1 GiB (sparse, a name line at its start), read after every
# measurement and for the node list.
mkdir hosts && printf '192.168.1.1 gateway\n' > hosts/HOSTS && truncate -s 1G hosts/HOSTS

states=("main menu|--driver demo|F1"
        "analysis measuring (demo)|--driver demo|F2 F1"
        "paced replay in a 29-day gap|-r $work/gap.pcap|F2 F1"
        "lockstep replay in a 29-day gap|-r $work/gap.pcap --speed lockstep|F2 F1"
        "capture list (demo)|--driver demo|F2 F1 F3 wait:2 F1 F3"
        "node list saved to a pipe|--driver demo|F2 F1 wait:2 F1 F4 F5"
        "measurement ended, 1 GiB HOSTS|--driver demo|F2 F1 wait:1 F1|hosts"
        "node list, 1 GiB HOSTS|--driver demo|F2 F1 wait:1 F1 F4|hosts")
printf '%-34s %-6s %10s %10s\n' state signal median_ms max_ms
for s in "${states[@]}"; do
  IFS='|' read -r name options keys folder <<< "$s"
  for signal in INT TERM; do
    times=()
    for _ in $(seq "$repeats"); do
      # shellcheck disable=SC2086
      (cd "${folder:-pipe}" && exec "$build/torma" $options --display none --keys "$keys wait:3000000") \
        > /dev/null 2>&1 &
      pid=$!
      sleep 2
      start=$(date +%s%N)
      kill -"$signal" "$pid"
      wait "$pid" || true
      times+=($(( ($(date +%s%N) - start) / 1000000 )))
    done
    sorted=($(printf '%s\n' "${times[@]}" | sort -n))
    printf '%-34s %-6s %10s %10s\n' "$name" "$signal" "${sorted[$(( repeats / 2 ))]}" \
      "${sorted[$(( repeats - 1 ))]}"
  done
done
