#!/usr/bin/env bash
# Start-up on the text console: the lines, their character set, the exit code
# without a driver, and the driver search range through --vector.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
export LC_ALL=C.UTF-8
cd "$scratch"

printf '%s\n%s\n%s\n\n' "$banner_line" "$check_line" "$not_found_line" > not_found.txt
printf '%s\n%s\n' "$banner_line" "$check_line" > found.txt

# No driver: four lines and 255; graphics never start.
"$TORMA" --display none --driver none > out.txt
check "$?" 255 "exit code without a driver"
check_file out.txt not_found.txt "console without a driver"

# Outside a UTF-8 locale the text goes out in the locale's character set:
# under the C locale ASCII, with a '?' for each character it lacks; in English
# it is all there.
LC_ALL=C "$TORMA" --display none --driver none > out_ascii.txt
check "$?" 255 "exit code without a driver, C locale"
python3 -c 'import sys; sys.stdout.write("".join(c if ord(c) < 128 else "?" for c in open(sys.argv[1], encoding="utf-8").read()))' \
  not_found.txt > not_found_ascii.txt
check_file out_ascii.txt not_found_ascii.txt "console in ASCII"
LC_ALL=C "$TORMA" --display none --driver none --lang en > out_en.txt
check "$?" 255 "exit code without a driver, in English"
printf '%s\n%s\n%s\n\n' "TORMA for DOS/V  Ver0.54  (C) TORMA Dev Office" \
  "Looking for the packet driver" "No packet driver was found." > not_found_en.txt
check_file out_en.txt not_found_en.txt "console in English"

# A driver only at 0x80 is outside the search.
"$TORMA" --display none --driver demo --vector 0x80 > out.txt
check "$?" 255 "exit code with the driver at 0x80"
check_file out.txt not_found.txt "console with the driver at 0x80"

# At 0x7F it is found; the console shows the two lines, the rest is graphics.
for vector in 0x60 0x7f; do
  "$TORMA" --display none --driver demo --vector "$vector" --keys "text:menu_$vector.txt F8" \
    > out.txt
  check "$?" 0 "exit code with the driver at $vector"
  check_file out.txt found.txt "console with the driver at $vector"
  check_cells "menu_$vector.txt" 6 8 "Vect No. ： $vector "
done

# "/dd" changes nothing when a driver is found. Other words are a filter
# expression, and one libpcap can't read, or a word that looks like an option
# of none, ends the run before anything is shown.
"$TORMA" --display none --driver demo --keys "F8" /DD > out.txt
check "$?" 0 "exit code with a driver and /DD"
check_file out.txt found.txt "console with a driver and /DD"
for words in "-dd" "/x" "/DD /x"; do
  # shellcheck disable=SC2086
  "$TORMA" --display none --driver demo --keys "F8" $words > out.txt 2> err.txt
  check "$?" 255 "exit code with '$words'"
  check "$(wc -c < out.txt)" 0 "standard output with '$words'"
done

# A capture that can't be played, or an interface that doesn't exist: one
# line on standard error naming it and the problem, and no driver resident.
python3 "$TORMA_SOURCE_DIR/tools/make_edge_captures.py" edge
mkdir folder.pcap
for case in "edge/raw-ip.pcap|is not Ethernet" "edge/sll.pcapng|is not Ethernet" \
            "edge/bad-magic.pcap|not a capture" "edge/short.pcap|not a capture" \
            "edge/empty.pcap|not a capture" "edge/missing.pcap|No such file" \
            "folder.pcap|not a capture"; do
  file=${case%%|*}
  "$TORMA" --display none -r "$file" --speed lockstep --keys "F8" > out.txt 2> err.txt
  check "$?" 255 "exit code with $file"
  check_file out.txt not_found.txt "console with $file"
  check "$(wc -l < err.txt)" 1 "lines on standard error with $file"
  grep -qF "$file" err.txt && grep -qF "${case#*|}" err.txt ||
    { echo "FAIL: $file: standard error '$(cat err.txt)'"; fail=1; }
done
"$TORMA" --display none -i nosuch0 --keys "F8" > out.txt 2> err.txt
check "$?" 255 "exit code with a missing interface"
check_file out.txt not_found.txt "console with a missing interface"
check "$(wc -l < err.txt)" 1 "lines on standard error with a missing interface"
grep -q "^torma: interface nosuch0: ." err.txt || { echo "FAIL: '$(cat err.txt)'"; fail=1; }

exit $fail
