#!/usr/bin/env bash
# The golden replay runner itself: a case whose expected files match passes;
# a figure changed in the .ALG, an expected file the run does not write and
# a written one not expected fail it, naming each, with the diff of the
# differing file; the idle-pass figure of a measurement screen is left out of
# the comparison.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
runner="$TORMA_SOURCE_DIR/tests/replays/replay_cases.py"
export REPLAY_WORK="$scratch/work" REPLAY_EXPECTED="$scratch/expected"
mkdir -p "$REPLAY_EXPECTED"
cp -r "$TORMA_SOURCE_DIR/tests/replays/expected/llc-analysis" "$REPLAY_EXPECTED/"

out=$(python3 "$runner" run llc-analysis)
check "$?" 0 "exit code with the reviewed files"
check "${out%%:*}" "ok llc-analysis" "report with the reviewed files"
# The run's own screen has a figure where the kept one has asterisks.
check "$(sed -n 6p "$REPLAY_WORK/llc-analysis/analysis.txt" | grep -c 'CPU空き|\*\{8\}')" 0 \
  "idle-pass figure in the run's own text dump"
check "$(sed -n 6p "$REPLAY_EXPECTED/llc-analysis/analysis.txt" | grep -c 'CPU空き|\*\{8\}')" 1 \
  "idle-pass figure in the kept text dump"

cd "$REPLAY_EXPECTED/llc-analysis" || exit 1
alg=$(ls ./*.ALG)
iconv -f CP932 -t UTF-8 "$alg" | sed 's/^合計フレーム数：, 10\r$/合計フレーム数：, 11\r/' |
  iconv -f UTF-8 -t CP932 > changed && mv changed "$alg"
rm nodes.txt
echo "not written" > extra.txt
cd "$scratch" || exit 1
out=$(python3 "$runner" run llc-analysis)
check "$?" 1 "exit code with changed files"
echo "$out" | grep -q "^FAIL llc-analysis" || { echo "FAIL: no failure line in: $out"; fail=1; }
for line in "  expected but not written: extra.txt" "  written but not expected: nodes.txt" \
            "  differing: ${alg#./}" "  -合計フレーム数：, 11␍" "  +合計フレーム数：, 10␍"; do
  echo "$out" | grep -qxF -- "$line" || { echo "FAIL: no line '$line' in:"; echo "$out"; fail=1; }
done
exit $fail
