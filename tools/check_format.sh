#!/usr/bin/env bash
# Checks that every C and C++ file git tracks is formatted as the repository's
# .clang-format says, with the clang-format of the compiler CI builds the fuzz
# targets with (installed here when it is missing). Prints each file that
# differs and exits 1; `tools/check_format.sh --fix` formats them in place.
set -euo pipefail
cd "$(dirname "$0")/.."

format=clang-format-14
if ! command -v "$format" > /dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq || true
  "${sudo_cmd[@]}" apt-get install -y -qq "$format"
fi

mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
if [ "${1:-}" = "--fix" ]; then
  "$format" -i -- "${files[@]}"
  exit 0
fi
# One run over every file: each place that differs is reported as
# FILE:LINE:COLUMN, and the files are named once each, in git's order. A
# clang-format that fails (a bad .clang-format, a file it can't read) fails
# the check.
report=$("$format" --dry-run -- "${files[@]}" 2>&1) || {
  echo "$report"
  echo "clang-format failed"
  exit 1
}
mapfile -t unformatted < <(printf '%s\n' "$report" |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: \(warning\|error\): .*/\1/p' | awk '!seen[$0]++')
for file in "${unformatted[@]}"; do
  echo "not formatted: $file"
done
echo "C and C++ files not formatted: ${#unformatted[@]} of ${#files[@]}"
[ "${#unformatted[@]}" -eq 0 ]
