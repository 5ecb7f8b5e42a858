#!/usr/bin/env bash
# Station names from "HOSTS" and "NODE.INI" in the working directory after a
# lockstep analysis, as the node list's name view shows them, and the
# "NODE.INI" its F5 writes; that file read back by a second run gives the same
# names. The expected names come from tests/analysis/expected_names.py.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
command -v python3 > /dev/null || { echo "no python3"; exit 77; }
export LC_ALL=C.UTF-8 TZ=UTC
here="$TORMA_SOURCE_DIR/tests/analysis"
cd "$scratch"
python3 "$TORMA_SOURCE_DIR/tools/make_edge_captures.py" edge

mkdir first second
# HOSTS: the first line of an address wins, aliases and comments are
# dropped, a line without a name or without an address is skipped, a name is
# cut to 18 bytes (also one of double-byte characters).
printf '%s\r\n' "# hosts" "192.168.5.1   alpha  alpha.example  # first wins" \
  "192.168.5.1   beta" "192.168.5.2   hostsname" "192.168.5.5	shared-five" \
  "192.168.5.6 abcdefghijklmnopqrstuvwxyz" "192.168.5.3" "host wrong" \
  "192.168.5.10;comment-name" "192.168.1.2 hostrouter" | iconv -f UTF-8 -t CP932 > first/HOSTS
printf '10.20.30.40 端末端末端末端末端末\n' | iconv -f UTF-8 -t CP932 >> first/HOSTS
# NODE.INI: names over HOSTS; addresses in several spellings; bad addresses
# skipped; stations not seen, one listed twice; a name that looks like a
# format, shown and written as it is; a line of 200 characters; a
# last line without a line feed, then Ctrl-Z and a line never read.
{
  printf '%s\r\n' "#comment" "00-00-0C-12-34-56 192.168.1.2 router" \
    "02:20:00:00:00:02	----	nodename2" "2:20:0:0:0:a 1.2.3.4 ten" \
    "02:20:00:00:00:04 10.1..2 noip" "02:20:00:00:1234:06 x bad" "02:20:00:00:123:06 x bad" \
    "02:20:00:00:06 x bad" "02:99:00:00:00:01 192.168.9.1 absent1" \
    "02:99:00:00:00:02 ---- absent2" "02:99:00:00:00:01 192.168.9.1 absent1b" \
    "02:20:00:00:00:0b - %s%n%x%%" \
    "02:99:00:00:00:03 192.168.5.6" "02:20:00:00:00:06 - $(printf 'n%.0s' $(seq 180))"
  printf '02:20:00:00:00:03 - lastline\x1a02:20:00:00:00:01 - never\r\n'
} > first/NODE.INI

# listed NAME: the node list's name view and the saved NODE.INI against the
# expected ones.
listed() {
  local dir="$1"
  python3 "$here/expected_names.py" "$scratch/edge/names.pcap" "$dir" "$dir/expected.ini" \
    > "$dir/expected.txt" || { echo "FAIL: no expected names for $dir"; fail=1; return; }
  (cd "$dir" && timeout 60 "$TORMA" -r "$scratch/edge/names.pcap" --speed lockstep \
      --display none --keys "F2 F1 eof F1 F4 F3 text:names.txt F5 text:saved.txt Enter F8 F8 F8" \
      > stdout 2> stderr)
  check "$?" 0 "exit code in $dir"
  python3 - "$dir" "$TORMA_SOURCE_DIR/tests/support" <<'PY' || fail=1
import sys
sys.path.insert(0, sys.argv[2])
from sjis_text import cells, dump_lines
d = sys.argv[1]
want = open(d + '/expected.txt', encoding='utf-8').read().split('\n')[:-1]
count, want = want[-1], want[:-1]
lines = dump_lines(d + '/names.txt')
problems = []
for i, column in enumerate(want):
    got = ''.join(cells(lines[3 + i])[11:33])
    if got != column:
        problems.append('station %d: %r, want %r' % (i + 1, got, column))
saved = dump_lines(d + '/saved.txt')
if 'ノードリストを NODE.INI ファイルに' not in saved[9] or \
        '全登録ノード数は %s です' % count not in saved[11]:
    problems.append('message box: %r' % saved[9:12])
for p in problems:
    print('FAIL: %s: %s' % (d, p))
sys.exit(1 if problems else 0)
PY
  check_file "$dir/NODE.INI" "$dir/expected.ini" "NODE.INI saved in $dir"
}

listed first
# The saved file alone names the same stations and saves the same again.
cp first/NODE.INI second/NODE.INI
listed second
check_file second/names.txt first/names.txt "node list of the read-back"
check_file second/NODE.INI first/NODE.INI "NODE.INI saved from its own read-back"

exit $fail
