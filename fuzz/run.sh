#!/usr/bin/env bash
# Runs every fuzz target of BUILD (a TORMA_FUZZ build) for SECONDS each on
# the seed corpora, and prints per target the executions, the coverage
# (edges and features) and the corpus reached. Exits 1 when a target found a
# crash, a leak or undefined behaviour; the input is kept in the artifacts
# folder (ARTIFACTS, else a temporary one, named in the output).
#   fuzz/run.sh BUILD SECONDS [TARGET...]
set -u
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:?seconds}
shift 2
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
status=0
printf '%-14s %12s %10s %8s %8s %8s\n' target executions exec/s cov ft corpus
for target in "${targets[@]}"; do
  corpus="$work/corpus/$target"
  mkdir -p "$corpus"
  [ -d "$work/seeds/$target" ] && cp "$work/seeds/$target"/* "$corpus/"
  log="$work/$target.log"
  "$build/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -max_len=65536 \
    -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$artifacts/$target-" "$corpus" \
    > "$log" 2>&1
  code=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<< "$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<< "$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<< "$last")
  printf '%-14s %12s %10s %8s %8s %8s\n' "$target" "${runs:-?}" "${rate:-?}" "${cov:-?}" \
    "${ft:-?}" "${corp:-?}"
  if [ "$code" -ne 0 ] || grep -qE 'ERROR: |runtime error' "$log"; then
    echo "FAIL: fuzz_$target (exit $code); input in $artifacts:"
    grep -E 'ERROR|SUMMARY|runtime error' "$log" | head -5
    status=1
  fi
done
[ "$status" -eq 0 ] && [ -z "${ARTIFACTS:-}" ] && rmdir "$artifacts" 2> /dev/null
exit $status
