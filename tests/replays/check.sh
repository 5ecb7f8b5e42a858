#!/usr/bin/env bash
# Runs the golden replay cases against the program of any build (another
# branch's, an older commit's) without ctest:
#
#   tests/replays/check.sh PROGRAM [CASE...]
#
# PROGRAM is the torma binary; the generated captures and the scratch folders
# go in a new folder under /tmp, removed afterwards unless a case failed.
# Exit 1 if any case differs from its expected files.
set -u
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] && [ -x "$1" ] || { echo "usage: $0 PROGRAM [CASE...]" >&2; exit 2; }
TORMA=$(readlink -f "$1")
shift
work=$(mktemp -d)
export TORMA REPLAY_INPUTS=$work/inputs REPLAY_WORK=$work/work
python3 "$here/replay_cases.py" inputs "$REPLAY_INPUTS" || exit 2
python3 "$here/replay_cases.py" run "$@" | grep -v '^ok '
if [ "${PIPESTATUS[0]}" != 0 ]; then
  echo "the runs are in $work"
  exit 1
fi
rm -rf "$work"
echo "every case the same"
