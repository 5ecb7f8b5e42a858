#!/usr/bin/env bash
# The pictures of the screens in doc/screens are what the program shows now:
# tools/make_screen_pictures.sh makes them again into a scratch folder, and
# each must match the checked-in one pixel for pixel (as palette indices,
# without the idle-pass figure, which depends on the machine's load). After a
# change meant to change a screen: tools/make_screen_pictures.sh BUILD.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
"$TORMA_SOURCE_DIR/tools/make_screen_pictures.sh" "$TORMA_BUILD_DIR" "$scratch/screens" > /dev/null ||
  { echo "FAIL: make_screen_pictures.sh failed"; exit 1; }
python3 - "$TORMA_SOURCE_DIR" "$scratch/screens" << 'PY' || fail=1
import os
import sys
source, made = sys.argv[1], sys.argv[2]
sys.path[:0] = [os.path.join(source, 'tests', 'replays'), os.path.join(source, 'tests', 'support')]
sys.dont_write_bytecode = True
from replay_cases import shot_digest
kept = os.path.join(source, 'doc', 'screens')
problems = []
for lang in ('ja', 'en'):
    names = sorted(os.listdir(os.path.join(made, lang)))
    if names != sorted(os.listdir(os.path.join(kept, lang))):
        problems.append('%s: the pictures made are not the ones kept' % lang)
    for name in names:
        path = os.path.join(kept, lang, name)
        if os.path.exists(path) and shot_digest(path) != shot_digest(os.path.join(made, lang, name)):
            problems.append('doc/screens/%s/%s is not what the program shows now' % (lang, name))
for p in problems:
    print('FAIL: ' + p)
if problems:
    print('(a change meant to change them: tools/make_screen_pictures.sh BUILD)')
sys.exit(1 if problems else 0)
PY
exit $fail
