#!/usr/bin/env bash
# Capture filter expressions on capture files and the demo segment. A lockstep
# replay through a filter must save exactly the .ALG and .FLG that the frames
# tcpdump's same expression picks out give (tcpdump -w, then
# tests/analysis/expected_alg.py and tests/monitor/expected_flg.py over what
# it wrote), as if the other frames had never been on the wire; a paced
# replay counts the same frames; the demo segment through "arp" has ARP only;
# the driver panel names the filter; a bad expression gets libpcap's message
# and exit 255 before anything is shown.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
command -v tcpdump > /dev/null || { echo "no tcpdump"; exit 77; }
export TZ=UTC
captures="${TORMA_CAPTURES:-$TORMA_SOURCE_DIR/tests/captures}"
cd "$scratch" || exit 1
python3 "$TORMA_SOURCE_DIR/tools/make_large_capture.py" mixed.pcap 30000 60 2000
python3 "$TORMA_SOURCE_DIR/tools/make_trunk_capture.py" trunk.pcap untagged.pcap > /dev/null

count() {  # capture: its frames
  python3 -c "import sys; sys.path.insert(0, '$TORMA_SOURCE_DIR/tests/support')
from capture_file import read_capture; print(len(read_capture(sys.argv[1])[1]))" "$1"
}

# capture | expression
cases=(
  "mixed.pcap|ip"
  "mixed.pcap|arp or ip6"
  "mixed.pcap|not ip and not arp"
  "mixed.pcap|ether proto 0x8137 or (ether[12:2] < 1536 and ether[14:2] = 0xe0e0)"
  "mixed.pcap|(ether[9] = 0 and ether[10] = 7) or (ether[3] = 0 and ether[4] = 7)"
  "trunk.pcap|vlan and ip"
  "trunk.pcap|not vlan"
  "$captures/wikipedia.pcap|tcp port 80"
)
n=0
for entry in "${cases[@]}"; do
  capture=${entry%%|*}
  [ "${capture#/}" = "$capture" ] && capture="$scratch/$capture"
  expression=${entry#*|}
  n=$((n + 1))
  dir="case-$n"
  mkdir -p "$dir"
  [ -f "$capture" ] || { echo "skip: no $capture"; continue; }
  tcpdump -r "$capture" -w "$dir/picked.pcap" "$expression" 2> /dev/null
  picked=$(count "$dir/picked.pcap")
  if [ "$picked" = 0 ]; then
    echo "FAIL: '$expression' picks no frame of $capture: not a case"; fail=1; continue
  fi
  alg=$(python3 "$TORMA_SOURCE_DIR/tests/analysis/expected_alg.py" "$dir/picked.pcap" \
          "$dir/expected.alg")
  flg=$(python3 "$TORMA_SOURCE_DIR/tests/monitor/expected_flg.py" "$dir/picked.pcap" \
          "$dir/expected.flg")
  mkdir -p "$dir/analysis" "$dir/monitor"
  (cd "$dir/analysis" && timeout 300 "$TORMA" -r "$capture" --speed lockstep \
      --display none --keys "F2 F1 eof F1 F5 Enter F8 F8" "$expression" > stdout 2> stderr)
  check "$?" 0 "exit code of the analysis replay of $capture through '$expression'"
  check_file "$dir/analysis/$alg" "$dir/expected.alg" "$alg of $capture through '$expression'"
  (cd "$dir/monitor" && timeout 300 "$TORMA" -r "$capture" --speed lockstep \
      --display none --keys "F1 F1 eof F1 F5 Enter F8 F8" -f "$expression" > stdout 2> stderr)
  check "$?" 0 "exit code of the monitor replay of $capture through '$expression'"
  check_file "$dir/monitor/$flg" "$dir/expected.flg" "$flg of $capture through '$expression'"
  echo "ok   $(basename "$capture") '$expression': $picked of $(count "$capture") frames"
done

# Paced by the stamps (five times as fast), the same frames are counted: the total and the
# protocol and size lines of the .ALG.
mkdir -p paced
tcpdump -r mixed.pcap -w paced/picked.pcap "arp or ip6" 2> /dev/null
python3 "$TORMA_SOURCE_DIR/tests/analysis/expected_alg.py" paced/picked.pcap paced/expected.alg \
  > /dev/null
(cd paced && timeout 300 "$TORMA" -r "$scratch/mixed.pcap" --speed 5 --display none \
    --keys "F2 F1 eof F1 F5 Enter F8 F8" arp or ip6 > stdout 2> stderr)
check "$?" 0 "exit code of the paced replay"
got=$(ls paced/*.ALG 2> /dev/null | head -n 1)
lines() { iconv -f CP932 -t UTF-8 "$1" | sed -n '9p;15p;19p'; }
check "$(lines "${got:-/dev/null}" 2> /dev/null)" "$(lines paced/expected.alg)" \
  "total, protocols and sizes of the paced replay through 'arp or ip6'"

# The demo segment through "arp": every frame counted is ARP.
mkdir -p demo
(cd demo && timeout 120 "$TORMA" --driver demo --display none \
    --keys "F2 F1 wait:3 F1 F5 Enter F8 F8" -f arp > stdout 2> stderr)
check "$?" 0 "exit code of the demo through 'arp'"
got=$(ls demo/*.ALG 2> /dev/null | head -n 1)
if [ -z "$got" ]; then
  echo "FAIL: no .ALG of the demo through 'arp'"; fail=1
else
  saved=$(iconv -f CP932 -t UTF-8 "$got" | tr -d '\r')
  total=$(sed -n 's/^合計フレーム数：, //p' <<< "$saved")
  protocols=$(sed -n 's/^フレーム数, //p' <<< "$saved")
  [ "${total:-0}" -gt 0 ] || { echo "FAIL: the demo through 'arp' counted no frame"; fail=1; }
  check "$protocols" "0, $total, 0, 0, 0, 0, 0" "the demo's protocol line through 'arp'"
fi

# The driver panel names the filter, cut to the panel's width.
for run in "arp|arp" "tcp port 80 or udp port 53|tcp port 80 or ud.."; do
  "$TORMA" --driver demo --display none --keys "text:menu.txt F8" "${run%%|*}" > /dev/null 2>&1
  check "$(sed -n 18p menu.txt | sed 's/.*Filter   ： //; s/ *$//')" "${run#*|}" \
    "the driver panel with the filter '${run%%|*}'"
done
"$TORMA" --driver demo --display none --keys "text:menu.txt F8" > /dev/null 2>&1
check "$(sed -n 18p menu.txt | grep -c Filter)" 0 "the driver panel without a filter"

# Bad expressions: libpcap's message in one line, exit 255, nothing shown.
for bad in "tcp port|syntax error" "port 99999|port" "vlan and (|syntax error"; do
  "$TORMA" -r mixed.pcap --display none --keys "F8" -f "${bad%%|*}" > out.txt 2> err.txt
  check "$?" 255 "exit code of the filter '${bad%%|*}'"
  check "$(wc -c < out.txt)" 0 "standard output with the filter '${bad%%|*}'"
  check "$(wc -l < err.txt)" 1 "lines on standard error with the filter '${bad%%|*}'"
  case "$(cat err.txt)" in
    "torma: filter expression ${bad%%|*}: "*"${bad#*|}"*) ;;
    *) echo "FAIL: the filter '${bad%%|*}': '$(cat err.txt)'"; fail=1 ;;
  esac
done
exit $fail
