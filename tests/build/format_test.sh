#!/usr/bin/env bash
# Every tracked C and C++ file is laid out as .clang-format says, so that a
# change that isn't is seen before it lands (CI runs the same check).
set -u
src="${TORMA_SOURCE_DIR:?}"
command -v clang-format-14 > /dev/null || { echo "format test: no clang-format-14, skipped"; exit 77; }
git -C "$src" rev-parse --is-inside-work-tree > /dev/null 2>&1 ||
  { echo "format test: not a git checkout, skipped"; exit 77; }
"$src/tools/check_format.sh"
