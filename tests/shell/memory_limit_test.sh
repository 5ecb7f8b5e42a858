#!/usr/bin/env bash
# No room for the 16,000-byte message-box save area: the message after
# graphics started, and 255. Exactly room: the main menu comes up.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
export LC_ALL=C.UTF-8
cd "$scratch"

printf '%s\n%s\n%s' "$banner_line" "$check_line" 'メモリ不足です' > no_memory.txt
"$TORMA" --display none --driver demo --memory-limit 15999 --keys "F8" > out.txt
check "$?" 255 "exit code with 15999 bytes"
check_file out.txt no_memory.txt "console with 15999 bytes"

"$TORMA" --display none --driver demo --memory-limit 16000 --keys "F8" > /dev/null
check "$?" 0 "exit code with 16000 bytes"

exit $fail
