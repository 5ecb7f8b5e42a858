#!/usr/bin/env bash
# Monitor mode without memory for its three series blocks: the message box
# says so and the main menu goes on (F8 there ends the run with exit code 0).
set -u
[ -x "${TORMA:-}" ] || { echo "TORMA not set"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# limit: bytes of memory blocks the run may hold. Every limit leaves room for
# the start-up's blocks (the message-box save area) but not for all three
# 65535-byte series blocks; 150000 lets the first two be had and the third
# fail.
for limit in 40000 100000 150000; do
  dir="$work/$limit"
  mkdir -p "$dir"
  (cd "$dir" && timeout 60 "$TORMA" --driver none --display none --memory-limit "$limit" \
      --keys "F1 text:box.txt Enter text:menu.txt F8" /dd > stdout 2> stderr)
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "FAIL limit $limit: exit code $rc (main menu did not take F8)"; cat "$dir/stderr"
    failures=$((failures + 1)); continue
  fi
  # Row 11 of the box: the message at column 20.
  line=$(sed -n 11p "$dir/box.txt")
  case "$line" in
    "                     メモリ不足です"*) ;;
    *) echo "FAIL limit $limit: row 11 is '$line'"; failures=$((failures + 1)); continue ;;
  esac
  if grep -q "メモリ不足です" "$dir/menu.txt"; then
    echo "FAIL limit $limit: the message box stayed"; failures=$((failures + 1)); continue
  fi
  echo "ok   limit $limit"
done
exit $((failures > 0))
