#!/usr/bin/env bash
# The vendor table's block before graphics start: without room for it the
# message box's lines go to the console and start-up goes on; the block and
# the message-box save area together need 31,000 bytes.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
export LC_ALL=C.UTF-8
cd "$scratch"
printf '00:00:0C Maker\r\n' > VENDOR.INI

printf '%s\n%s\n%s\n%s\n%s' "$banner_line" "$check_line" ' メモリが足りないので' \
  '   VENDOR.INIがロードできません' 'メモリ不足です' > no_block.txt
"$TORMA" --display none --driver demo --memory-limit 14999 --keys "F8" > out.txt
check "$?" 255 "exit code with 14999 bytes"
check_file out.txt no_block.txt "console with 14999 bytes"

# The table is loaded, then the save area does not fit.
printf '%s\n%s\n%s' "$banner_line" "$check_line" 'メモリ不足です' > no_save_area.txt
"$TORMA" --display none --driver demo --memory-limit 30999 --keys "F8" > out.txt
check "$?" 255 "exit code with 30999 bytes"
check_file out.txt no_save_area.txt "console with 30999 bytes"

"$TORMA" --display none --driver demo --memory-limit 31000 --keys "F8" > /dev/null
check "$?" 0 "exit code with 31000 bytes"

exit $fail
