#!/usr/bin/env bash
# Lockstep replays with the options for today's LANs: a VLAN trunk as it is
# and with --vlan strip, a 1 Gbit/s link against the 10 Mbit/s one, two
# measurements saved in one minute, lower-case name files, and bad values.
# The figures come from tests/analysis/expected_alg.py and from the trunk's
# own generator, which strips the tags by its own rule.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
here="$TORMA_SOURCE_DIR/tests/analysis"
export TZ=UTC
cd "$scratch" || exit 1
lines=$(python3 "$TORMA_SOURCE_DIR/tools/make_trunk_capture.py" trunk.pcap untagged.pcap)
keep_line=$(echo "$lines" | sed -n 's/^keep: //p')
strip_line=$(echo "$lines" | sed -n 's/^strip: //p')

# replay DIR KEYS [OPTIONS...]: the trunk through analysis mode in DIR.
replay() {
  local dir=$1 keys=$2
  shift 2
  mkdir -p "$dir"
  (cd "$dir" && timeout 120 "$TORMA" -r "$scratch/trunk.pcap" --speed lockstep --display none \
      --keys "$keys" "$@" >stdout 2>stderr)
  check "$?" 0 "exit code of the replay in $dir"
}

protocol_line() { iconv -f CP932 -t UTF-8 "$1" | tr -d '\r' | sed -n 's/^フレーム数, //p' | head -1; }
peak_line() { iconv -f CP932 -t UTF-8 "$1" | tr -d '\r' | sed -n 's/^最大使用率\[%\]：, //p'; }

save_keys="F2 F1 eof F1 F5 text:box.txt Enter F8 F8"
for mode in keep strip; do
  if [ $mode = keep ]; then input=trunk.pcap want=$keep_line; else input=untagged.pcap want=$strip_line; fi
  name=$(python3 "$here/expected_alg.py" "$input" "expected-$mode")
  replay "$mode" "$save_keys" --vlan "$mode"
  check_file "$mode/$name" "expected-$mode" "--vlan $mode: $name"
  check "$(protocol_line "$mode/$name")" "$want" "--vlan $mode: protocol counts"
done

# 1 Gbit/s: the utilisation is a hundredth of the 10 Mbit/s one, the rest the
# same. The trunk carries 1000 frames a second, 306 bytes long on average.
name=$(python3 "$here/expected_alg.py" trunk.pcap expected-1g 1000000000)
replay 1g "$save_keys" --link-speed 1G
check_file "1g/$name" expected-1g "--link-speed 1G: $name"
check "$(peak_line keep/$name)" "25.6" "peak utilisation at 10 Mbit/s"
check "$(peak_line 1g/$name)" "0.2" "peak utilisation at 1 Gbit/s"
check "$(diff <(iconv -f CP932 -t UTF-8 keep/$name) <(iconv -f CP932 -t UTF-8 1g/$name) | grep -c '^[<>]')" \
  2 "lines that differ between 10 Mbit/s and 1 Gbit/s"

# Monitor mode reads the driver's counters, which count the frames as they
# reach the system: stripped of their tags, against a 100 Mbit/s link.
name=$(python3 "$TORMA_SOURCE_DIR/tests/monitor/expected_flg.py" untagged.pcap expected.flg 100000000)
replay monitor "F1 F1 eof F1 F5 Enter F8 F8" --vlan strip --link-speed 100M
check_file "monitor/$name" expected.flg "monitor mode with --vlan strip --link-speed 100M: $name"

# Two measurements in one minute keep both files; the second save names its file.
replay twice "F2 F1 wait:5 F1 F5 Enter F1 eof F1 F5 text:box.txt Enter F8 F8"
check "$(cd twice && ls ./*.ALG | LC_ALL=C sort | tr '\n' ' ')" "./08150630.ALG ./081506~1.ALG " \
  "files of two measurements"
check "$(iconv -f CP932 -t UTF-8 twice/08150630.ALG | sed -n 4p)" \
  $'測定開始時：, 2024/08/15, 06:30:10\r' "first measurement's start"
case "$(iconv -f CP932 -t UTF-8 twice/081506~1.ALG | sed -n 4p)" in
  "測定開始時：, 2024/08/15, 06:30:1"[1-9]*) ;;
  *) echo "FAIL: second measurement's start: $(sed -n 4p twice/081506~1.ALG)"; fail=1 ;;
esac
grep -q '081506~1.ALG' twice/box.txt || { echo "FAIL: the box does not name 081506~1.ALG"; fail=1; }

# Lower-case name files are read.
mkdir -p names
printf '10.0.0.2 lowhost\r\n' > names/hosts
printf '02:12:00:00:00:03 ---- lownode\r\n' > names/node.ini
replay names "F2 F1 eof F1 F4 F3 text:names.txt F8 F8 F8" --vlan strip
grep -q lowhost names/names.txt || { echo "FAIL: a name from 'hosts' is not shown"; fail=1; }
grep -q lownode names/names.txt || { echo "FAIL: a name from 'node.ini' is not shown"; fail=1; }

# --save-capture: the capture buffer beside the .ALG as 08150630.PCA, read
# back with libpcap frame by frame: Ethernet, 64 bytes of each frame and its
# length, time stamps from the start plus the ticks, within two ticks of
# 1/1024 s of the frame's own time. The capture: a lead-in frame, three
# seconds later 1500 frames each numbered in its bytes 14-17, 3 ms apart;
# capture started once the lead-in's second has been stepped: with F3 it holds
# 1000 consecutive frames (the first ones, whatever the scheduling lets by),
# with F4 the ring holds the last 1000, the ones before them overwritten.
python3 - numbered.pcap <<'PY'
import calendar, struct, sys
NS = 10**9
t0 = calendar.timegm((2024, 8, 15, 6, 30, 10, 0, 0, 0)) * NS + 250 * 10**6
out = [struct.pack('<IHHiIII', 0xa1b2c3d4, 2, 4, 0, 0, 262144, 1)]
def record(stamp, data, wire):
    out.append(struct.pack('<IIII', stamp // NS, stamp % NS // 1000, len(data), wire) + data)
record(t0, b'\xff' * 6 + b'\x02\x00\x00\x00\x0f\xff\x08\x06' + bytes(46), 60)
for i in range(1500):
    stamp = t0 + 3 * NS + i * 3 * NS // 1000 + (i * i % 7) * 100000
    length = 60 + (i * 37) % 1455
    head = b'\xff' * 6 + b'\x02\x12' + struct.pack('>I', i % 50) + b'\x08\x00' + struct.pack('>I', i)
    data = head + bytes((i + k) & 0xff for k in range(length - len(head)))
    record(stamp, data[:40] if i % 3 == 0 else data, length)  # some kept short
open(sys.argv[1], 'wb').write(b''.join(out))
PY
for capture in F3 F4; do
  dir=pcap-$capture
  mkdir -p $dir
  (cd $dir && timeout 120 "$TORMA" -r "$scratch/numbered.pcap" --speed lockstep --display none \
      --save-capture --keys "F2 F1 wait:1 $capture eof F1 F5 text:box.txt Enter F8 F8" >stdout 2>stderr)
  check "$?" 0 "exit code of the replay with --save-capture, $capture"
  check "$(cd $dir && ls ./*.ALG ./*.PCA | tr '\n' ' ')" "./08150630.ALG ./08150630.PCA " \
    "files of a save with --save-capture, $capture"
  grep -q '08150630.ALG + .PCA' $dir/box.txt || { echo "FAIL: the box does not name the .PCA"; fail=1; }
  if ! "$TORMA_BUILD_DIR/pcap_frames" $dir/08150630.PCA > $dir/frames.txt; then
    echo "FAIL: libpcap can't read the saved capture ($capture)"; fail=1
    continue
  fi
  python3 - numbered.pcap $dir/frames.txt "$TORMA_SOURCE_DIR/tests/support" $capture <<'PY' || fail=1
import struct, sys
sys.path.insert(0, sys.argv[3])
from capture_file import read_capture
_, frames = read_capture(sys.argv[1])
lines = open(sys.argv[2]).read().splitlines()
bad = []
if lines[0] != 'link 1 snaplen 64':
    bad.append('header: ' + lines[0])
got = [line.split() for line in lines[1:]]
if len(got) != 1000:
    bad.append('%d frames, want 1000' % len(got))
first = struct.unpack('>I', bytes.fromhex(got[0][3])[14:18])[0] + 1 if got else 0
if sys.argv[4] == 'F4' and first != 501:
    bad.append('the ring holds frames from %d, want the last 1000' % first)
for n, fields in enumerate(got):
    stamp, kept, wire = frames[first + n]
    # The receiver's buffer holds zeros past what the capture kept.
    data = (kept + bytes(wire))[:min(64, wire)]
    want = [str(min(64, wire)), str(wire), data.hex()]
    if fields[1:] != want:
        bad.append('frame %d: %s, want %s' % (n + 1, fields[1:], want))
    seconds, micros = fields[0].split('.')
    at = int(seconds) * 10**6 + int(micros)
    if abs(at - stamp // 1000) > 2 * 10**6 // 1024:
        bad.append('frame %d: stamp %d, want about %d' % (n + 1, at, stamp // 1000))
for line in bad[:10]:
    print('FAIL: saved capture (%s): %s' % (sys.argv[4], line))
sys.exit(1 if bad else 0)
PY
done

# A capture file of that name already there (another measurement's): the
# save takes the next stem free for both files.
mkdir -p pcap-taken
printf 'not ours' > pcap-taken/08150630.pca
(cd pcap-taken && timeout 120 "$TORMA" -r "$scratch/numbered.pcap" --speed lockstep \
    --display none --save-capture --keys "F2 F1 eof F1 F5 text:box.txt Enter F8 F8" >/dev/null 2>&1)
check "$(cd pcap-taken && ls ./*.ALG ./*.PCA ./*.pca | LC_ALL=C sort | tr '\n' ' ')" \
  "./08150630.pca ./081506~1.ALG ./081506~1.PCA " "names beside another capture file"
check "$(cat pcap-taken/08150630.pca)" "not ours" "the other capture file"

# The driver panel names a link other than 10 Mbit/s beside the MTU, and
# nothing where it is 10 Mbit/s.
for run in "1G:Link     ： 1 Gbit/s" "2.5G:Link     ： 2.5 Gbit/s" "10M:"; do
  "$TORMA" --driver demo --link-speed "${run%%:*}" --display none --keys "text:menu.txt F8" \
    > /dev/null 2>&1
  check "$(sed -n 17p menu.txt | sed 's/.*： 1514 *//; s/ *$//')" "${run#*:}" \
    "the driver panel with --link-speed ${run%%:*}"
done

# Bad values: one line, then the usage, exit 255; nothing runs.
for bad in "--link-speed 0" "--link-speed 500G" "--link-speed 400.5G" "--link-speed fast" \
           "--link-speed -1G" "--vlan untag" "--vlan" "--direction out" "--direction both -r x.pcap"; do
  # shellcheck disable=SC2086
  "$TORMA" $bad --display none > out.txt 2> err.txt
  check "$?" 255 "exit code of '$bad'"
  case "$(head -1 err.txt)" in
    "torma: bad --"*|"torma: option --"*|"torma: --direction both needs live"*) ;;
    *) echo "FAIL: '$bad': first line '$(head -1 err.txt)'"; fail=1 ;;
  esac
  check "$(wc -c < out.txt)" 0 "standard output of '$bad'"
done

# --link-speed auto on a file: 10 Mbit/s, said in one line.
replay auto "$save_keys" --link-speed auto
check_file "auto/08150630.ALG" "keep/08150630.ALG" "--link-speed auto on a file"
check "$(grep -c 'link-speed auto' auto/stderr)" 1 "the line about --link-speed auto"
exit $fail
