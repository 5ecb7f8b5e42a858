#!/usr/bin/env bash
# A reader of standard output or error that has gone away: the banner and the
# warnings written there are lost, the run is not. A lockstep replay that meets
# a damaged record (a warning mid-measurement) still saves its .ALG and ends
# with F8's exit code, whichever of the two streams is a pipe nobody reads.
set -u
: "${TORMA:?}" "${TORMA_SOURCE_DIR:?}"
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"

python3 "$TORMA_SOURCE_DIR/tools/make_edge_captures.py" "$scratch/edge" > /dev/null ||
  { echo "FAIL: edge captures"; exit 1; }

# run_with_closed STREAMS DIR: the run in DIR, each stream named in STREAMS
# ("out", "err" or both) the write end of a pipe whose read end is closed.
run_with_closed() {
  (cd "$2" && python3 - "$TORMA" "$1" "$scratch/edge/truncated.pcap" << 'EOF'
import os, subprocess, sys
program, streams, capture = sys.argv[1:4]
read_end, write_end = os.pipe()
os.close(read_end)
with open(os.devnull, "wb") as null:
    out = write_end if "out" in streams else null
    err = write_end if "err" in streams else null
    done = subprocess.run([program, "-r", capture, "--speed", "lockstep", "--display", "none",
                           "--keys", "F2 F1 eof F1 F5 Enter F8 F8"],
                          stdout=out, stderr=err, stdin=subprocess.DEVNULL, timeout=120)
print(done.returncode)
EOF
  )
}

for streams in out err out,err; do
  dir="$scratch/$streams"
  mkdir -p "$dir"
  check "$(run_with_closed "$streams" "$dir")" 0 "exit code with standard $streams closed"
  saved=$(cd "$dir" && ls ./*.ALG 2> /dev/null | wc -l)
  check "$saved" 1 ".ALG files saved with standard $streams closed"
done

exit $fail
