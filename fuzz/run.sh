#!/usr/bin/env bash
# Runs every fuzz target of BUILD (a TORMA_FUZZ build) for SECONDS each on
# the seed corpora, with the target's dictionary (fuzz/NAME.dict) and flags
# (fuzz/NAME.options, one a line), and prints per target the executions, the
# seconds taken, the coverage (edges and features) and the corpus reached.
# With RUNS set, a target stops at that many executions, SECONDS being then
# the most it may take; with JOBS set, that many targets run at once. Exits 1
# when a target found a crash, a leak or undefined behaviour, or stopped
# short of RUNS; the input is kept in the artifacts folder (ARTIFACTS, else a
# temporary one, named in the output).
#   [RUNS=N] [JOBS=N] fuzz/run.sh BUILD SECONDS [TARGET...]
set -u
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:?seconds}
shift 2
runs=${RUNS:-}
jobs=${JOBS:-1}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
artifacts=${ARTIFACTS:-$(mktemp -d /tmp/torma-fuzz-artifacts-XXXXXX)}
mkdir -p "$artifacts"
python3 "$here/make_seeds.py" "$work/seeds" || exit 1

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/fuzz_*; do targets+=("$(basename "$program" | sed 's/^fuzz_//')"); done
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Runs one target; its line of the table goes to $work/NAME.line, and the
# lines that tell of a failure to $work/NAME.fail.
fuzz_one() {
  local target=$1
  local corpus="$work/corpus/$target" log="$work/$target.log"
  mkdir -p "$corpus"
  [ -d "$work/seeds/$target" ] && cp "$work/seeds/$target"/* "$corpus/"
  local flags=(-max_total_time="$seconds" -print_final_stats=1 -max_len=65536 -rss_limit_mb=2048
               -timeout=10 -artifact_prefix="$artifacts/$target-")
  [ -n "$runs" ] && flags+=(-runs="$runs")
  [ -f "$here/$target.dict" ] && flags+=(-dict="$here/$target.dict")
  if [ -f "$here/$target.options" ]; then
    while read -r flag; do [ -n "$flag" ] && flags+=("$flag"); done < "$here/$target.options"
  fi
  local start=$SECONDS
  "$build/fuzz_$target" "${flags[@]}" "$corpus" > "$log" 2>&1
  local code=$? took=$((SECONDS - start))
  local done rate last cov ft corp
  done=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<< "$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<< "$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<< "$last")
  printf '%-16s %12s %8s %10s %8s %8s %8s\n' "$target" "${done:-?}" "$took" "${rate:-?}" \
    "${cov:-?}" "${ft:-?}" "${corp:-?}" > "$work/$target.line"
  if [ "$code" -ne 0 ] || grep -qE 'ERROR: |runtime error' "$log"; then
    { echo "FAIL: fuzz_$target (exit $code); input in $artifacts:"
      grep -E 'ERROR|SUMMARY|runtime error' "$log" | head -5; } > "$work/$target.fail"
  elif [ -n "$runs" ] && [ "${done:-0}" -lt "$runs" ]; then
    echo "FAIL: fuzz_$target stopped at ${done:-0} of $runs executions after $seconds s" \
      > "$work/$target.fail"
  fi
}

running=0
for target in "${targets[@]}"; do
  fuzz_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-16s %12s %8s %10s %8s %8s %8s\n' target executions seconds exec/s cov ft corpus
for target in "${targets[@]}"; do
  cat "$work/$target.line"
done
for target in "${targets[@]}"; do
  if [ -f "$work/$target.fail" ]; then
    cat "$work/$target.fail"
    status=1
  fi
done
[ "$status" -eq 0 ] && [ -z "${ARTIFACTS:-}" ] && rmdir "$artifacts" 2> /dev/null
exit $status
