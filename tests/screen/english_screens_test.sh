#!/usr/bin/env bash
# The screens in English: the key bar of each screen read back from its
# screenshot, every English text dump in plain ASCII, and the files the same
# bytes as in Japanese.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
export LC_ALL=C.UTF-8 TZ=UTC
read_text=$TORMA_BUILD_DIR/read_window_text
cd "$scratch"

# The sample capture led in by one frame 4 s before its first, so that a
# capture started a second in holds all of its frames.
python3 - "$TORMA_CAPTURES/wikipedia.pcap" led.pcap "$TORMA_SOURCE_DIR" <<'PY' || exit 1
import sys
sys.path[:0] = [sys.argv[3] + '/tests/support', sys.argv[3] + '/tools']
from capture_file import read_capture, NS
from make_edge_captures import pcap_bytes
link, frames = read_capture(sys.argv[1])
lead = (b'\xff' * 6 + bytes.fromhex('020000000099') + b'\x90\x00' + bytes(46), 60)
open(sys.argv[2], 'wb').write(pcap_bytes([(frames[0][0] - 4 * NS,) + lead] + frames, link=link))
PY
# Each screen's shot; the capture list and node list after a measurement, the
# frame dump over the capture list, a message box over the analysis screen;
# monitor mode last, as the capture has played out by then.
"$TORMA" -r led.pcap --speed lockstep --display none --lang en /tt --keys "
  shot:main.png F2 shot:analysis.png F1 wait:1 F3 shot:analysing.png eof F1 F3 shot:list.png
  Enter shot:dump.png Enter F8 F4 shot:nodes.png F4 shot:busiest.png F8 F6 shot:filters.png F8 F5 shot:box.png
  Enter F8 F1 shot:monitor.png F1 shot:monitoring.png F1 F8 F8" > /dev/null
check "$?" 0 "exit code of the English run"

# The labels of F1..F8, '|' between them.
expect_keys() {  # SHOT LABELS
  local got
  got=$("$read_text" "$1" 1 0 0 --key-bar | paste -sd '|')
  check "$got" "$2" "key bar of $1"
}
expect_keys main.png "Monitor|Analysis|||||| Quit"
expect_keys monitor.png " Start|||| Save||| Back"
expect_keys monitoring.png " Stop||||Zoom +|Zoom -||"
expect_keys analysis.png " Start||Captured|Nodes| Save|Filters|| Back"
expect_keys analysing.png " Stop||Capture|Ring cap|Zoom +|Zoom -||"
expect_keys list.png "MAC| IP|Names||||| Back"
expect_keys dump.png "MAC| IP|Names||||| Back"
expect_keys nodes.png "MAC| IP|Names|Busiest| Save||| Back"
expect_keys busiest.png "MAC| IP|Names|Arrival| Save||| Back"
expect_keys filters.png " Proto.| Nodes|||||| Back"
expect_keys box.png " Start||Captured|Nodes| Save|Filters|| Back"

# The English text dumps of the golden cases are plain ASCII (station names
# from NODE.INI and HOSTS are the user's own and may not be).
expected=$TORMA_SOURCE_DIR/tests/replays/expected
for dump in "$expected"/*-en/*.txt "$expected"/*-en/stdout; do
  case "$dump" in */name-*.txt) continue ;; esac
  if LC_ALL=C grep -q '[^ -~]' <(tr -d '\n' < "$dump"); then
    echo "FAIL: $dump holds more than printable ASCII"
    fail=1
  fi
done

# Files are not translated: every save of an English case is the Japanese
# case's byte for byte.
compared=0
for english in "$expected"/*-en; do
  japanese=${english%-en}
  [ -d "$japanese" ] || continue
  for file in "$english"/*.ALG "$english"/*.FLG "$english"/*.PCA "$english"/NODE.INI \
              "$english"/*.ALG.sha256 "$english"/*.FLG.sha256 "$english"/*.PCA.sha256; do
    [ -e "$file" ] || continue
    check_file "$file" "$japanese/$(basename "$file")" "$(basename "$english")/$(basename "$file")"
    compared=$((compared + 1))
  done
done
[ "$compared" -gt 0 ] || { echo "FAIL: no saves of English cases to compare"; fail=1; }
exit $fail
