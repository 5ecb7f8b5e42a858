#!/usr/bin/env bash
# A screenshot of the main menu checked pixel by pixel, and its console text.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
export LC_ALL=C.UTF-8
cd "$scratch"

"$TORMA" --display none --driver demo --keys "shot:menu.png text:menu.txt F8" > /dev/null
check "$?" 0 "exit code"
"$TORMA_BUILD_DIR/check_menu_shot" menu.png || { echo "FAIL: main menu screenshot"; fail=1; }

row5=$(sed -n 5p menu.txt)
if ! [[ "$row5" =~ ^"       MACｱﾄﾞﾚｽ ： "[0-9a-f]{2}(:[0-9a-f]{2}){5}" " ]]; then
  echo "FAIL: address line '$row5'"
  fail=1
fi
check_cells menu.txt 6 8 "Vect No. ： 0x60 "
check_cells menu.txt 8 8 "Class　　： DIX仕様イーサネット "
for row in 7 9 10 14 15 16 17 18 19; do
  line=$(sed -n "${row}p" menu.txt)
  [ -n "${line// /}" ] || { echo "FAIL: row $row is empty"; fail=1; }
done
check_cells menu.txt 14 8 "Version　： "
check_cells menu.txt 19 8 "割込番号 ： "

# The test driver's values, every line byte for byte.
"$TORMA" --display none --driver test --vector 0x7e --keys "text:test.txt F8" > /dev/null
check "$?" 0 "exit code with the test driver"
check_cells test.txt 5 8 "MACｱﾄﾞﾚｽ ： 02:00:00:00:00:01 "
check_cells test.txt 6 8 "Vect No. ： 0x7e "
check_cells test.txt 7 8 "Version　： 1 "
check_cells test.txt 8 8 "Class　　： DIX仕様イーサネット "
check_cells test.txt 9 8 "name 　　： TEST packet driver "
check_cells test.txt 10 8 "実装状態 ： 基本+拡張+高性能 版 "
check_cells test.txt 14 8 "Version　： 1.11 "
check_cells test.txt 15 8 "Length　 ： 14 "
check_cells test.txt 16 8 "Addr_len ： 6 "
check_cells test.txt 17 8 "MTU　    ： 1514 "
check_cells test.txt 18 8 "受信ﾊﾞｯﾌｧ： 3 "
check_cells test.txt 19 8 "割込番号 ： 0 "

# The main menu after monitor mode has come back is drawn the same.
"$TORMA" --display none --driver demo --keys "F1 F8 shot:again.png F8" > /dev/null
check "$?" 0 "exit code after monitor mode"
cmp -s menu.png again.png || { echo "FAIL: the main menu differs after monitor mode"; fail=1; }

exit $fail
