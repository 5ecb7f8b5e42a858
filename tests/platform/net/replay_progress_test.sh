#!/usr/bin/env bash
# The progress line of a headless replay: drawn on standard error when it is a
# terminal (a pseudo-terminal from script(1)) and taken away at the end; never
# written when standard error is a file.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
command -v script > /dev/null || { echo "no script(1)"; exit 77; }
cd "$scratch"
python3 "$TORMA_SOURCE_DIR/tools/make_large_capture.py" replay.pcap 5000 20 1000
keys="F1 F1 eof F1 F8 F8"

script -qec "'$TORMA' -r replay.pcap --speed lockstep --display none --keys '$keys' \
  > /dev/null" terminal.out > /dev/null 2>&1 < /dev/null
check "$?" 0 "exit code on a terminal"
python3 - terminal.out <<'PY' || fail=1
import re, sys
out = open(sys.argv[1], 'rb').read()
lines = re.findall(rb'\rtorma: replaying: (\d+) frames, 0:00:0\d of capture, +\d+ %, \d+ frames/s\x1b\[K',
                   out)
if not lines:
    print('FAIL: no progress line in %r' % out[-300:])
    sys.exit(1)
if int(lines[0]) < 1 or any(int(a) > int(b) for a, b in zip(lines, lines[1:])):
    print('FAIL: frame counts %r' % lines)
    sys.exit(1)
last = out.rindex(b'frames/s\x1b[K')
if b'\r\x1b[K' not in out[last + 11:]:
    print('FAIL: the line is not taken away at the end: %r' % out[last:])
    sys.exit(1)
PY

"$TORMA" -r replay.pcap --speed lockstep --display none --keys "$keys" > /dev/null 2> file.err
check "$?" 0 "exit code with standard error in a file"
check "$(cat file.err)" "" "standard error in a file"
exit $fail
