#!/usr/bin/env bash
# Fuzzes every target for longer than CI does and prints, per target, the
# executions, their rate, the coverage reached (libFuzzer's cov edges and ft
# features) and the corpus size, from the seeds each time.
#   bench/fuzz_bench.sh [SECONDS per target, default 600] [TARGET...]
# Builds build-fuzz (clang, ASan and UBSan) first when it isn't there.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
if [ ! -x build-fuzz/fuzz_capture ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTORMA_FUZZ=ON -DTORMA_TESTS=OFF -DTORMA_BENCHMARKS=OFF -DTORMA_SANITIZE=address,undefined \
    > /dev/null
fi
cmake --build build-fuzz -j8 > /dev/null
echo "fuzzing each target for $seconds s, seeds from fuzz/make_seeds.py"
fuzz/run.sh build-fuzz "$seconds" "$@"
