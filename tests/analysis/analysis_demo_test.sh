#!/usr/bin/env bash
# The built-in demo segment, paced in real time, fills every row of the
# protocol table within a few seconds of an analysis measurement.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
"$TORMA" --driver demo --display none \
  --keys "F2 F1 wait:4 text:$work/screen.txt F1 F8 F8" >/dev/null 2>"$work/stderr"
code=$?
fail=0
[ "$code" = 0 ] || { echo "FAIL: exit code $code"; cat "$work/stderr"; fail=1; }
for label in "IP     |" "ARP    |" "IPX    |" "AppleTk|" "NetBEUI|" "IEEE   |" "Other  |"; do
  # Columns 35 to 55: the label, the frame count and the share.
  row=$(grep -F "$label" "$work/screen.txt" | cut -c35-55)
  count=$(printf '%s' "$row" | cut -c10-16 | tr -d ' ')
  if [ -z "$count" ] || [ "$count" -eq 0 ] 2>/dev/null; then
    echo "FAIL: row '$label' shows no frames: '$row'"; fail=1
  fi
done
exit $fail
