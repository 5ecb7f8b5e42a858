#!/usr/bin/env bash
# Soak of an unattended probe: `torma -i IF --run analysis --interval ...` on
# one end of a veth pair in a network namespace of its own, tools/frame_sender
# sending at a steady rate on the other, for a long run (an hour by default).
# Each minute: the program's resident memory, its open files and its share of
# one processor over the minute; at the end the files written, the frames they
# hold against the frames the interface received, and the first and last
# figures. Needs root (the namespace) and a build with frame_sender.
#   bench/soak.sh probe [build dir] [minutes, default 60] [interval, default 5m]
#                       [frames a second, default 1000] [sample seconds, default 60]
set -eu
build=$(cd "${1:-build}" && pwd)
minutes=${2:-60}
interval=${3:-5m}
rate=${4:-1000}
sample=${5:-60}
[ "$(id -u)" -eq 0 ] || { echo "probe soak: needs root for its network namespace"; exit 1; }
work=$(mktemp -d)
ns="torma-soak-$$"
pid=""
sender_pid=""
cleanup() {
  [ -n "$sender_pid" ] && kill "$sender_pid" 2> /dev/null || true
  [ -n "$pid" ] && kill "$pid" 2> /dev/null || true
  wait 2> /dev/null || true
  ip netns del "$ns" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
ip netns add "$ns"
ip netns exec "$ns" sh -c 'echo 1 > /proc/sys/net/ipv6/conf/all/disable_ipv6;
                           echo 1 > /proc/sys/net/ipv6/conf/default/disable_ipv6' 2> /dev/null
ip -n "$ns" link add soaka type veth peer name soakb
ip -n "$ns" link set soaka up
ip -n "$ns" link set soakb up
rx() { ip netns exec "$ns" cat /sys/class/net/soaka/statistics/rx_packets; }

cd "$work"
before=$(rx)
ip netns exec "$ns" "$build/torma" -i soaka --link-speed 10M --display none --run analysis \
  --interval "$interval" > stdout 2> stderr &
pid=$!
sleep 2
ip netns exec "$ns" "$build/frame_sender" soakb "$rate" $((minutes * 60 + 30)) 1 > sender.txt &
sender_pid=$!
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
echo "probe soak: --interval $interval for $minutes min, $rate frames/s on a veth pair," \
  "sampled every $sample s"
printf '%8s %10s %6s %6s %6s\n' minute rss_kB fds cpu_% files
start=$(date +%s)
last_cpu=$(cpu)
last_at=$start
first_rss="" last_rss="" first_fds="" last_fds=""
while [ $(( $(date +%s) - start )) -lt $((minutes * 60)) ]; do
  sleep "$sample"
  kill -0 "$pid" 2> /dev/null || { echo "probe soak: the probe ended early"; cat stderr; exit 1; }
  now=$(date +%s)
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  fds=$(ls "/proc/$pid/fd" | wc -l)
  used=$(cpu)
  share=$(awk -v u=$((used - last_cpu)) -v t="$ticks" -v s=$((now - last_at)) \
    'BEGIN {printf "%.1f", 100 * u / t / s}')
  last_cpu=$used
  last_at=$now
  [ -n "$first_rss" ] || { first_rss=$rss; first_fds=$fds; }
  last_rss=$rss
  last_fds=$fds
  printf '%8s %10s %6s %6s %6s\n' "$(awk -v s=$((now - start)) 'BEGIN {printf "%.1f", s / 60}')" \
    "$rss" "$fds" "$share" "$(grep -c '^wrote' stdout || true)"
done
kill "$sender_pid" 2> /dev/null || true
wait "$sender_pid" 2> /dev/null || true
sender_pid=""
sleep 2
kill -TERM "$pid"
wait "$pid" && code=0 || code=$?
pid=""
received=$(( $(rx) - before ))
total=0
files=0
for file in $(sed -n 's/^wrote //p' stdout); do
  files=$((files + 1))
  total=$((total + $(iconv -f SHIFT-JIS -t UTF-8 "$file" | tr -d '\r' |
    sed -n 's/^合計フレーム数：, *//p')))
done
echo "probe soak: exit code $code, $files files, $total of $received frames received counted"
echo "probe soak: resident memory $first_rss kB at the first sample, $last_rss kB at the last;" \
  "open files $first_fds, then $last_fds"
