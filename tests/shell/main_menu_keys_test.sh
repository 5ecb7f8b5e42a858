#!/usr/bin/env bash
# The main menu's keys: F8 ends with 0 after a 300 ms beep, F1 and F2 beep
# and come back, ';' '<' 'B' act as F1 F2 F8, other keys do nothing; a break
# or a script that runs out ends with 3.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
cd "$scratch"

# run KEYS WANT_EXIT WANT_TONES: the tones heard, in order.
run() {
  rm -f tones.txt
  touch tones.txt
  TORMA_SPEAKER_LOG=$scratch/tones.txt "$TORMA" --display none --driver demo --keys "$1" \
    > /dev/null 2> err.txt
  check "$?" "$2" "exit code after '$1'"
  check "$(tr '\n' ' ' < tones.txt)" "$3" "tones after '$1'"
}

run "F8" 0 "880 300 "
run "'B'" 0 "880 300 "
run "F3 F4 F5 F6 F7 Enter Esc 'b' 'A' F8" 0 "880 300 "
# F1 and ';' enter monitor mode with a beep; its F8 comes back to the menu.
run "F1 F8 F8" 0 "880 100 880 100 880 300 "
run "';' F8 'B'" 0 "880 100 880 100 880 300 "
run "break" 3 ""
run "F1 break" 3 "880 100 "
run "Esc" 3 ""  # the script runs out while the menu waits
grep -q 'run out' err.txt || { echo "FAIL: no note when the script ran out"; fail=1; }

# F2 and '<' enter analysis mode with a beep; the run ends with F8's long
# beep however the mode's own keys are taken.
for key in F2 "'<'"; do
  rm -f tones.txt
  TORMA_SPEAKER_LOG=$scratch/tones.txt "$TORMA" --display none --driver demo \
    --keys "$key F8 F8 F8" > /dev/null 2>&1
  check "$?" 0 "exit code after $key"
  check "$(head -n1 tones.txt)" "880 100" "first tone after $key"
  check "$(tail -n1 tones.txt)" "880 300" "last tone after $key"
done

exit $fail
