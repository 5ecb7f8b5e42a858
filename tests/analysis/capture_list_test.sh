#!/usr/bin/env bash
# The capture list of a lockstep replay, read back from its text dumps: every
# page in the MAC, IP and name views, the movement keys, and with "/tt" the
# frame dump of the top row; each row worked out from the capture's bytes by
# tests/analysis/capture_list_expected.py. Without "/tt" Enter does nothing;
# before any measurement F3 shows the message instead of the list.
set -u
here="$TORMA_SOURCE_DIR/tests/analysis"
captures="${TORMA_CAPTURES:-$TORMA_SOURCE_DIR/tests/captures}"
[ -d "$captures" ] || { echo "no sample captures"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

for option in tt none; do
  dir="$work/$option"
  mkdir -p "$dir"
  keys=$(python3 "$here/capture_list_expected.py" prepare "$dir" "$captures" "$option") || {
    echo "FAIL: could not prepare the replay"; exit 1; }
  args=()
  [ "$option" = tt ] && args=(/tt)
  if [ "$option" = none ]; then
    # F3 before any measurement: the message, and the analysis menu again.
    keys="F3 text:$dir/message.txt Enter text:$dir/menu.txt ${keys#F2 }"
    keys="F2 $keys"
  fi
  (cd "$dir" && TZ=Asia/Tokyo "$TORMA" -r "$dir/replay.pcap" --speed lockstep --display none \
      "${args[@]}" --keys "$keys" >"$dir/stdout" 2>"$dir/stderr")
  code=$?
  if [ "$code" != 0 ]; then
    echo "FAIL: /$option run: exit code $code"; cat "$dir/stderr"; fail=1; continue
  fi
  python3 "$here/capture_list_expected.py" check "$dir" || { echo "FAIL: /$option run"; fail=1; }
  if [ "$option" = none ]; then
    sed -n 10p "$dir/message.txt" | grep -q "^ *キャプチャデータがありません" &&
      sed -n 11p "$dir/message.txt" | grep -q "^ *測定開始後、キャプチャをして下さい" ||
      { echo "FAIL: no 'no capture' message"; sed -n 9,12p "$dir/message.txt"; fail=1; }
    grep -q "解析モード" "$dir/menu.txt" && grep -q "ﾃﾞｰﾀ一覧" "$dir/menu.txt" ||
      { echo "FAIL: not back in the analysis menu after the message"; fail=1; }
  fi
done
exit $fail
