#!/usr/bin/env bash
# Writes the expected files of the golden replay cases again, from the program
# of a build, for review when a change is meant to change what they show:
#
#   tests/replays/regenerate.sh [BUILD] [CASE...]
#
# BUILD is build/ unless given; without CASE every case of TESTLIST. Review
# what changed with `git diff --stat tests/replays/expected` and `git diff`,
# and commit the expected files with the change that explains them.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=build
if [ $# -gt 0 ] && [ -d "$1" ]; then
  build=$1
  shift
fi
build=$(cd "$build" && pwd)
[ -x "$build/torma" ] || { echo "no program in $build (build it first)" >&2; exit 2; }
export TORMA=$build/torma REPLAY_INPUTS=$build/replays/inputs REPLAY_WORK=$build/replays/work
python3 "$here/replay_cases.py" inputs "$REPLAY_INPUTS"
python3 "$here/replay_cases.py" regenerate "$@"
git -C "$here" status --short -- expected
