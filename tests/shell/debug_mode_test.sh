#!/usr/bin/env bash
# "/dd" without a driver: the debug line, a wait for one key, then the main
# menu with nothing known about the driver.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
export LC_ALL=C.UTF-8
cd "$scratch"

printf '%s\n%s\n%s\n\n%s' "$banner_line" "$check_line" "$not_found_line" \
  'デバッグモードに入ります' > debug.txt

# The dump taken while it waits shows no panel yet; after the key it does.
TORMA_SPEAKER_LOG=$scratch/tones.txt \
  "$TORMA" --display none --driver none --keys "text:waiting.txt 'x' text:menu.txt F8" /Dd \
  > out.txt
check "$?" 0 "exit code in debug mode"
check_file out.txt debug.txt "console in debug mode"
if grep -q 'MAC' waiting.txt; then
  echo "FAIL: the panels were drawn before the key"
  fail=1
fi
# Graphics have not started: that dump is the text screen, the console's
# lines and blank rows under them.
{ cat debug.txt; echo; printf '\n%.0s' $(seq 20); } > waiting_want.txt
sed 's/ *$//' waiting.txt > waiting_trimmed.txt
check_file waiting_trimmed.txt waiting_want.txt "the text dump of the debug wait"
check_cells menu.txt 5 8 "MACｱﾄﾞﾚｽ ： 00:00:00:00:00:00 "
check_cells menu.txt 6 8 "Vect No. ： 0x00 "
check_cells menu.txt 7 8 "Version　： 0 "
check_cells menu.txt 8 8 "Class　　： ？ "
check_cells menu.txt 9 8 "name 　　： (null) "
check_cells menu.txt 10 8 "実装状態 ： ??? "
check_cells menu.txt 14 8 "Version　： 0.0 "
check_cells menu.txt 15 8 "Length　 ： 0 "
check_cells menu.txt 16 8 "Addr_len ： 0 "
check_cells menu.txt 17 8 "MTU　    ： 0 "
check_cells menu.txt 18 8 "受信ﾊﾞｯﾌｧ： 0 "
check_cells menu.txt 19 8 "割込番号 ： 0 "
check "$(cat tones.txt)" "880 300" "tones in debug mode"

# The wait reads one byte: F8's scan code is left for the main menu, which
# ends the run at its first poll.
rm -f tones.txt
TORMA_SPEAKER_LOG=$scratch/tones.txt "$TORMA" --display none --driver none --keys "F8" /dd \
  > /dev/null
check "$?" 0 "exit code after F8 at the debug wait"
check "$(cat tones.txt)" "880 300" "tones after F8 at the debug wait"

# Ctrl-Break during the wait ends with 3.
"$TORMA" --display none --driver none --keys "break" /dd > /dev/null
check "$?" 3 "exit code after a break at the debug wait"

exit $fail
