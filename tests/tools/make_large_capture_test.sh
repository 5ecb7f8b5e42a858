#!/usr/bin/env bash
# The capture generator's command line: --help and -h print the usage and
# write nothing; a name that starts with '-' or a missing name is refused with
# exit code 2 and no file; a proper name gets a capture of the frames asked.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
cd "$scratch"
tool="$TORMA_SOURCE_DIR/tools/make_large_capture.py"

for option in --help -h; do
  python3 "$tool" "$option" > out.txt 2> err.txt
  check "$?" 0 "exit code of $option"
  check "$(head -n 1 out.txt | cut -c1-25)" "Writes a large synthetic " "first line of $option"
  grep -q '^Usage: make_large_capture.py OUT.pcap' out.txt || { echo "FAIL: $option: no usage"; fail=1; }
  check "$(wc -c < err.txt)" 0 "standard error of $option"
done

# name | what
while IFS='|' read -r name what; do
  python3 "$tool" $name 10 > out.txt 2> err.txt
  check "$?" 2 "exit code for $what"
  [ -s err.txt ] || { echo "FAIL: $what: nothing on standard error"; fail=1; }
done <<'CASES'
-o|an option-like name
--frames|a long option-like name
-|a bare dash
CASES
python3 "$tool" > out.txt 2> err.txt
check "$?" 2 "exit code with no name"
check "$(ls)" "$(printf 'err.txt\nout.txt')" "files left by the refused runs"

python3 "$tool" small.pcap 3 2 10 60
check "$?" 0 "exit code of a proper run"
# 24 bytes of file header, then three frames of 16 + 60 bytes.
check "$(wc -c < small.pcap)" $((24 + 3 * 76)) "size of a three-frame capture"
exit $fail
