#!/usr/bin/env bash
# Without memory for the 64,000-byte capture block, F2 shows the message box
# and the main menu goes on: F1 still opens monitor mode, F8 ends the run.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
cd "$work" || exit 1
"$TORMA" --driver demo --display none --memory-limit 40000 \
  --keys "F2 text:$work/box.txt Enter text:$work/menu.txt F2 Enter F8" >/dev/null 2>"$work/stderr"
code=$?
[ "$code" = 0 ] || { echo "FAIL: exit code $code"; cat "$work/stderr"; fail=1; }
grep -q "  メモリ不足です" "$work/box.txt" || { echo "FAIL: no out-of-memory box"; fail=1; }
grep -q "何かキーを押してください" "$work/box.txt" || { echo "FAIL: not in the message box"; fail=1; }
# Back in the main menu, with its key bar and without the analysis panels.
grep -q "解析ﾓｰﾄﾞ" "$work/menu.txt" || { echo "FAIL: main menu key bar missing"; fail=1; }
grep -q "解析モード" "$work/menu.txt" && { echo "FAIL: analysis panels shown"; fail=1; }
grep -q "メモリ不足です" "$work/menu.txt" && { echo "FAIL: the box stayed"; fail=1; }
exit $fail
