#!/usr/bin/env bash
# Fuzzes every target to a number of executions, far beyond CI's 20 seconds,
# and prints per target the executions, the seconds and rate they took, the
# coverage reached (libFuzzer's cov edges and ft features) and the corpus
# size, from the seeds each time. A target that doesn't reach the number
# within SECONDS fails the run.
#   bench/fuzz_bench.sh [RUNS per target, default 10000000] [TARGET...]
# JOBS (default 4) targets run at once; SECONDS_PER_TARGET (default 7200)
# bounds each.
# Builds build-fuzz (clang, ASan and UBSan) first when it isn't there.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10000000}
shift || true
if [ ! -x build-fuzz/fuzz_capture ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTORMA_FUZZ=ON -DTORMA_TESTS=OFF -DTORMA_BENCHMARKS=OFF -DTORMA_SANITIZE=address,undefined \
    > /dev/null
fi
cmake --build build-fuzz -j8 > /dev/null
echo "fuzzing each target to $runs executions, seeds from fuzz/make_seeds.py"
RUNS=$runs JOBS=${JOBS:-4} fuzz/run.sh build-fuzz "${SECONDS_PER_TARGET:-7200}" "$@"
