#!/usr/bin/env bash
# Seconds of today's links: captures of 100,000 and 1.49 million minimum
# frames a second, made here, replayed in lockstep through monitor and
# analysis mode. The saved .FLG and .ALG must be byte for byte what the
# captures' own stamps and lengths give (tests/monitor/expected_flg.py and
# tests/analysis/expected_alg.py), with every figure whole past 65,535, and
# the screen's cells must show the busiest second in full, right-aligned.
set -u
[ -x "${TORMA:-}" ] || { echo "TORMA not set"; exit 77; }
command -v python3 > /dev/null || { echo "no python3"; exit 77; }
command -v iconv > /dev/null || { echo "no iconv"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
export TZ=UTC

# name, frames a second, frames in the capture, --link-speed, its bits, and
# the cells worked out by hand: peak frames, peak utilisation (tenths of a
# per cent of (frames x 12 + bytes) / 1240, scaled to the link).
cases=(
  # 100,000 x 72 / 1240 = 5806: 580.6 % of 10 Mbit/s, 5.8 % of 1 Gbit/s.
  "fast-10m 100000 300000 10M 10000000 100000 580.6"
  "fast-1g 100000 300000 1G 1000000000 100000 5.8"
  # 1.49 M a second on 10 Gbit/s: 1,490,000 x 72 x 10^7 / (1240 x 10^10) =
  # 86.5, truncated to 86.
  "faster-10g 1490000 1490001 10G 10000000000 1490000 8.6"
)

# The cell of the text dump at 1-based column `column`, `width` bytes wide in
# Shift-JIS, as the screen holds it.
cell() {  # file row column width
  sed -n "${2}p" "$1" | iconv -f UTF-8 -t CP932 | cut -b"$3-$(($3 + $4 - 1))"
}

check_cells() {  # what, screen file, peak frames, peak utilisation
  local want_frames want_util got_frames got_util
  want_frames="$(printf '%9s ' "$3")"
  want_util="$(printf '%9s ' "$4")"
  got_frames="$(cell "$2" 11 68 10)"
  got_util="$(cell "$2" 16 68 10)"
  if [ "$got_frames" != "$want_frames" ] || [ "$got_util" != "$want_util" ]; then
    echo "FAIL $1: peak cells '$got_frames' '$got_util', want '$want_frames' '$want_util'"
    return 1
  fi
}

compare() {  # what, expected file, saved file
  if ! cmp -s "$2" "$3"; then
    echo "FAIL $1: $(basename "$3") differs from the capture's own count:"
    diff <(iconv -f CP932 -t UTF-8 "$2") <(iconv -f CP932 -t UTF-8 "$3") | head -n 10
    return 1
  fi
}

for entry in "${cases[@]}"; do
  read -r name rate frames speed bits peak_frames peak_util <<< "$entry"
  before=$failures
  capture="$work/$name.pcap"
  python3 "$TORMA_SOURCE_DIR/tools/make_large_capture.py" "$capture" "$frames" 50 "$rate" 60

  # Monitor mode: the driver's counters, one .FLG line a second.
  dir="$work/$name-monitor"
  mkdir -p "$dir"
  flg="$(python3 "$TORMA_SOURCE_DIR/tests/monitor/expected_flg.py" "$capture" \
           "$dir/expected" "$bits")"
  (cd "$dir" && timeout 300 "$TORMA" -r "$capture" --speed lockstep --display none \
      --link-speed "$speed" --keys "F1 F1 eof text:screen.txt F1 F5 Enter F8 F8" \
      > stdout 2> stderr) || { echo "FAIL $name monitor: exit code $?"; cat "$dir/stderr"; }
  if [ -f "$dir/$flg" ]; then
    compare "$name monitor" "$dir/expected" "$dir/$flg" || failures=$((failures + 1))
  else
    echo "FAIL $name monitor: no $flg"; failures=$((failures + 1))
  fi
  check_cells "$name monitor" "$dir/screen.txt" "$peak_frames" "$peak_util" ||
    failures=$((failures + 1))

  # Analysis mode: the receiver's count; the .ALG's peak lines follow.
  dir="$work/$name-analysis"
  mkdir -p "$dir"
  alg="$(python3 "$TORMA_SOURCE_DIR/tests/analysis/expected_alg.py" "$capture" \
           "$dir/expected" "$bits")"
  (cd "$dir" && timeout 300 "$TORMA" -r "$capture" --speed lockstep --display none \
      --link-speed "$speed" --keys "F2 F1 eof text:screen.txt F1 F5 Enter F8 F8" \
      > stdout 2> stderr) || { echo "FAIL $name analysis: exit code $?"; cat "$dir/stderr"; }
  if [ -f "$dir/$alg" ]; then
    compare "$name analysis" "$dir/expected" "$dir/$alg" || failures=$((failures + 1))
    peak="$(iconv -f CP932 -t UTF-8 "$dir/$alg" | sed -n 's/^最大フレーム数：, //p' | tr -d '\r')"
    [ "$peak" = "$peak_frames" ] ||
      { echo "FAIL $name analysis: .ALG peak '$peak', want $peak_frames"; failures=$((failures + 1)); }
  else
    echo "FAIL $name analysis: no $alg"; failures=$((failures + 1))
  fi
  check_cells "$name analysis" "$dir/screen.txt" "$peak_frames" "$peak_util" ||
    failures=$((failures + 1))
  [ "$failures" = "$before" ] && echo "ok   $name: $rate frames a second at $speed"
done
exit $((failures > 0))
