#!/usr/bin/env bash
# The node list (F4) and the filter settings (F6) of the real program after a
# lockstep replay, with VENDOR.INI, HOSTS and NODE.INI in the working folder:
# the text dumps of every address view, the save of NODE.INI and the filter
# screen against what tests/nodes/expected_nodes.py works out from the files
# alone; then captures filtered by protocol, by station and by both hold
# exactly the frames that pass.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
here="$TORMA_SOURCE_DIR/tests/nodes"
expect="python3 $here/expected_nodes.py"
export LC_ALL=C.UTF-8 TZ=UTC

inputs="$scratch/inputs"
mkdir -p "$inputs"
python3 "$here/make_node_capture.py" "$inputs" || exit 1

# A fresh folder holding the capture and the three name files.
fresh() {
  mkdir -p "$scratch/$1"
  cp "$inputs"/* "$scratch/$1/"
  echo "$scratch/$1"
}

# check_dump GOT WANT FIRST LAST WHAT: rows FIRST-LAST of a text dump.
check_dump() {
  if ! diff <(sed -n "$3,$4p" "$1") "$2" > "$scratch/diff"; then
    echo "FAIL: $5:"
    head -n 20 "$scratch/diff"
    fail=1
  fi
}

# The node list in every view, the save, and the filter screen afterwards.
d=$(fresh list)
(cd "$d" && "$TORMA" -r node.pcap --speed lockstep --display none --keys \
  "F2 F1 eof F1 F4 text:$d/view1.txt F1 text:$d/view0.txt F2 text:$d/view2.txt
   F3 text:$d/view3.txt PgDn text:$d/view3-end.txt Down text:$d/view3-down.txt
   PgUp Up text:$d/view3-top.txt F5 text:$d/save.txt Enter F8
   F6 text:$d/filter.txt F8 F8 F8" > "$d/stdout" 2> "$d/stderr")
check "$?" 0 "node list run: exit code"
for view in 0 1 2 3; do
  $expect list "$inputs" $view 0 "$d/want$view.txt"
  check_dump "$d/view$view.txt" "$d/want$view.txt" 3 23 "node list in view $view"
done
# 29 stations: PgDn shows stations 10 to 29, Down keeps them, PgUp and Up
# give the first 20 again.
$expect list "$inputs" 3 9 "$d/want-end.txt"
check_dump "$d/view3-end.txt" "$d/want-end.txt" 3 23 "node list after PgDn"
check_dump "$d/view3-down.txt" "$d/want-end.txt" 3 23 "node list after Down at the end"
check_dump "$d/view3-top.txt" "$d/want3.txt" 3 23 "node list after PgUp and Up"

stations=$($expect save "$inputs" "$d/want-node.ini")
check_file "$d/NODE.INI" "$d/want-node.ini" "NODE.INI after F5"
grep -q "ノードリストを NODE.INI ファイルに" "$d/save.txt" &&
  grep -q "　  セーブしました" "$d/save.txt" &&
  grep -q "全登録ノード数は $stations です" "$d/save.txt" ||
  { echo "FAIL: the save's message box:"; sed -n 9,13p "$d/save.txt"; fail=1; }
# The filter screen merges the NODE.INI just written: the stations of the
# table, then the file's others; view 3 still holds, so makers are named.
$expect filter "$inputs" 1 3 0 0 0 "$d/want-node.ini" "$d/want-filter.txt"
check_dump "$d/filter.txt" "$d/want-filter.txt" 3 23 "filter screen after a measurement"

# capture_run NAME KEYS PROTOCOL MAC: sets the filter with KEYS in a run
# before any measurement, then captures the whole replay until full; the
# status cell at 73,7 must count the frames that pass.
capture_run() {
  local want got
  run_dir="$scratch/$1"
  fresh "$1" > /dev/null
  local d=$run_dir
  (cd "$d" && "$TORMA" -r node.pcap --speed lockstep --display none --keys \
    "F2 F6 text:$d/filter.txt $2 F1 wait:2 F3 eof text:$d/screen.txt F1 F8 F8" \
    > "$d/stdout" 2> "$d/stderr")
  check "$?" 0 "$1: exit code"
  want=$($expect count "$inputs" "$3" "$4")
  got=$(sed -n 7p "$d/screen.txt" | iconv -f UTF-8 -t CP932 | cut -b 73-76 | tr -d ' ')
  check "$got" "$want" "$1: frames captured"
}

# No measurement yet: the node list offers NODE.INI's stations, in view 1.
capture_run arp "Down Down Enter" 2 -
$expect filter "$inputs" 0 1 0 0 0 "$inputs/NODE.INI" "$run_dir/want-filter.txt"
check_dump "$run_dir/filter.txt" "$run_dir/want-filter.txt" 3 23 "filter screen before a measurement"
capture_run server "Right Down Down Down F8" 0 08:00:20:aa:bb:cc
capture_run gateway-ip "Down F2 Down Enter" 1 00:00:0c:00:00:01

exit $fail
