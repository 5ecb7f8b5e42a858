#!/usr/bin/env bash
# The terminal display from outside: the real program in a tmux pane of 80 x 25
# on the demo source. Checks texts in their cells, function keys, colours, a
# terminal that is too small, that every way out (F8, Ctrl+C, SIGTERM) leaves
# the terminal as it was, that Ctrl+C saves an unattended run first, and that a stop gives it back until the continue.
set -u
command -v tmux > /dev/null || { echo "tmux is not installed"; exit 77; }
: "${TORMA:?TORMA names the program}"
export LC_ALL=C.UTF-8

work=$(mktemp -d)
# A private tmux server for each run (a new one rather than one just ended),
# its socket in the work folder.
runs=0
sock="$work/tmux-0"
target="t:0.0"
fail=0
cleanup() {
  tmux -S "$sock" kill-server 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failure() {
  echo "FAIL: $*"
  echo "--- pane:"
  tmux -S "$sock" capture-pane -p -t "$target" 2> /dev/null
  fail=1
}

# The run: remembers the terminal's settings, starts the program, and writes
# its exit code and the settings afterwards.
cat > "$work/run.sh" << 'EOF'
#!/bin/sh
cd "$1" || exit 1
ulimit -c 0
stty -g > stty.before
# shellcheck disable=SC2086
if [ -n "$OWN_GROUP" ]; then
  # In a process group of its own, the terminal's foreground group, whose
  # parent is in the session: a group the kernel lets stop.
  python3 -c 'import os, signal, sys
os.setpgid(0, 0)
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
fd = os.open("/dev/tty", os.O_RDWR)
os.tcsetpgrp(fd, os.getpgrp())
os.close(fd)
signal.signal(signal.SIGTTOU, signal.SIG_DFL)
open("pid", "w").write("%d\n" % os.getpid())
os.execvp(sys.argv[1], sys.argv[1:])' "$TORMA" $DISPLAY_OPTION $SOURCE_OPTION
else
  sh -c 'echo $$ > pid; exec "$0" $1 $2' "$TORMA" "$DISPLAY_OPTION" "$SOURCE_OPTION"
fi
echo $? > rc
stty -g > stty.after
echo "AFTER THE RUN"
exec sleep 600
EOF

start() {  # start COLUMNS ROWS COLORTERM [DISPLAY_OPTION [SOURCE_OPTION]]; OWN_GROUP=1 as above
  local option=${4---display terminal} source=${5:---driver demo}
  rm -f "$work/rc" "$work/pid" "$work/stty.before" "$work/stty.after"
  tmux -S "$sock" kill-server 2> /dev/null
  runs=$((runs + 1))
  sock="$work/tmux-$runs"
  tmux -S "$sock" -f /dev/null new-session -d -s t -x "$1" -y "$2" \
    "env -u DISPLAY -u WAYLAND_DISPLAY TORMA='$TORMA' COLORTERM='$3' \
     ASAN_OPTIONS='${ASAN_OPTIONS:-}:handle_segv=0' \
     DISPLAY_OPTION='$option' SOURCE_OPTION='$source' OWN_GROUP='${OWN_GROUP:-}' \
     sh '$work/run.sh' '$work'"
}

# Display width of a character (kana, kanji and full-width forms take two).
is_wide() {
  local cp=$1
  ((cp >= 0x1100 && cp <= 0x115F)) || ((cp >= 0x2E80 && cp <= 0x303E)) ||
    ((cp >= 0x3041 && cp <= 0x33FF)) || ((cp >= 0x3400 && cp <= 0x4DBF)) ||
    ((cp >= 0x4E00 && cp <= 0x9FFF)) || ((cp >= 0xF900 && cp <= 0xFAFF)) ||
    ((cp >= 0xFE30 && cp <= 0xFE4F)) || ((cp >= 0xFF01 && cp <= 0xFF60)) ||
    ((cp >= 0xFFE0 && cp <= 0xFFE6))
}

row_text() { tmux -S "$sock" capture-pane -p -t "$target" -S $(($1 - 1)) -E $(($1 - 1)); }

# The column (from 1) where TEXT first starts in ROW, or nothing.
column_of() {
  local rest col=1 ch cp
  rest=$(row_text "$1")
  while [ -n "$rest" ]; do
    if [ "${rest#"$2"}" != "$rest" ]; then
      echo "$col"
      return
    fi
    ch=${rest:0:1}
    printf -v cp '%d' "'$ch"
    if is_wide "$cp"; then col=$((col + 2)); else col=$((col + 1)); fi
    rest=${rest:1}
  done
}

# Waits up to SECONDS for TEXT at ROW, COLUMN (0: anywhere in the row).
wait_for() {  # ROW COLUMN TEXT SECONDS
  local tries=$(($4 * 10)) col
  while [ "$tries" -gt 0 ]; do
    col=$(column_of "$1" "$3")
    if [ -n "$col" ] && { [ "$2" -eq 0 ] || [ "$col" -eq "$2" ]; }; then return 0; fi
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# The numbers of a row, in order, separated by single spaces.
numbers_of() { row_text "$1" | sed 's/[^0-9]\+/ /g; s/^ //; s/ $//'; }

expect_numbers() {  # ROW NUMBERS WHAT
  local tries=50
  while [ "$(numbers_of "$1")" != "$2" ] && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
  [ "$(numbers_of "$1")" = "$2" ] || failure "$3: row $1 reads '$(numbers_of "$1")', want '$2'"
}

expect_text() {  # ROW COLUMN TEXT [SECONDS]
  wait_for "$1" "$2" "$3" "${4:-5}" ||
    failure "'$3' at row $1, column $2 (found at column '$(column_of "$1" "$3")')"
}

key() { tmux -S "$sock" send-keys -t "$target" "$@"; }

wait_exit() {  # seconds
  local tries=$(($1 * 10))
  while [ ! -s "$work/rc" ] && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
}

# The program has ended with CODE and left the terminal as it found it.
expect_clean_exit() {  # CODE (or "failed": any but 0) WHAT
  wait_exit 10
  if [ ! -s "$work/rc" ]; then
    failure "$2: the program did not end"
    return
  fi
  local code
  code=$(cat "$work/rc")
  if [ "$1" = failed ]; then
    [ "$code" != 0 ] || failure "$2: exit code 0"
  else
    [ "$code" = "$1" ] || failure "$2: exit code $code, want $1"
  fi
  sleep 0.3
  [ "$(tmux -S "$sock" display -p -t "$target" '#{alternate_on}')" = 0 ] ||
    failure "$2: still on the alternate screen"
  [ "$(tmux -S "$sock" display -p -t "$target" '#{cursor_flag}')" = 1 ] ||
    failure "$2: cursor left hidden"
  cmp -s "$work/stty.before" "$work/stty.after" ||
    failure "$2: terminal settings changed: $(cat "$work/stty.before") -> $(cat "$work/stty.after")"
  # The shell's next line comes out in the default colours.
  local after
  after=$(tmux -S "$sock" capture-pane -e -p -t "$target" | grep 'AFTER THE RUN')
  [ "$after" = "AFTER THE RUN" ] || failure "$2: colours not reset: $(printf '%q' "$after")"
}

main_menu_texts() {  # [LEFT TOP]: the screen's first cell in a larger terminal
  local x=$((${1:-1} - 1)) y=$((${2:-1} - 1))
  expect_text $((1 + y)) $((1 + x)) "ＴＯＲＭＡ for DOS/V" 10
  expect_text $((4 + y)) $((8 + x)) "パケット・ドライバ情報"
  expect_text $((5 + y)) $((8 + x)) "MACｱﾄﾞﾚｽ ："
  expect_text $((6 + y)) $((8 + x)) "Vect No. ： 0x60"
  expect_text $((25 + y)) 0 "ﾓﾆﾀﾓｰﾄﾞ"
  expect_text $((25 + y)) 0 "解析ﾓｰﾄﾞ"
  expect_text $((25 + y)) 0 "終 了"
}

# --- The main menu, the modes, F8 -------------------------------------------
start 80 25 truecolor
main_menu_texts
capture=$(tmux -S "$sock" capture-pane -e -p -t "$target")
case "$capture" in *$'\e[38;2;'*) ;; *) failure "no 24-bit colours with COLORTERM=truecolor" ;; esac
# The title row is one colour behind white text, as the title strip is.
title=$(tmux -S "$sock" capture-pane -e -p -t "$target" -S 0 -E 0)
case "$title" in *$'\e[38;2;255;255;255'*) ;; *) failure "title text not white: $(printf '%q' "$title")" ;; esac

# Monitor mode: its panels, a measurement on the demo segment, back.
key F1
expect_text 3 62 "モニタモード"
expect_text 3 5 "フレーム数 [pkt/s]"
expect_text 9 62 "フレーム数 [Pkt]"
expect_text 25 0 "測定開始"
key F1
expect_text 25 0 "ストップ"
expect_text 25 0 "ｸﾞﾗﾌ拡大"
expect_text 10 62 "毎秒 |"
# The scale labels under the graphs read as numbers, and follow the zoom.
expect_numbers 23 "0 100 200 0 10 20" "scale labels"
expect_text 23 15 "100"
key F5
expect_numbers 23 "0 50 100 0 5 10" "scale labels after F5"
key F6
key F6
expect_numbers 23 "0 200 400 0 20 40" "scale labels after F6"
key F5
sleep 3
# Frames counted in the second's cell (the demo segment is never silent).
per_second=$(row_text 10 | sed -n 's/.*毎秒 | *\([0-9][0-9]*\).*/\1/p')
[ -n "$per_second" ] && [ "$per_second" -gt 0 ] || failure "monitor: frames per second '$per_second'"
key F1
expect_text 25 0 "測定開始"
key F8
expect_text 5 8 "MACｱﾄﾞﾚｽ ："

# Analysis mode: a measurement, the protocol table filled, back.
key F2
expect_text 3 62 "解析モード"
expect_text 4 35 "プロトコル割合"
key F1
expect_text 25 0 "ストップ"
sleep 3
expect_text 6 35 "IP"
key F1
expect_text 25 0 "測定開始"
key F8
expect_text 5 8 "MACｱﾄﾞﾚｽ ："

main_menu_texts
key F8
expect_clean_exit 0 "F8"

# --- 256 colours where COLORTERM does not announce 24-bit -------------------
start 80 25 ""
main_menu_texts
capture=$(tmux -S "$sock" capture-pane -e -p -t "$target")
case "$capture" in *$'\e[38;5;'*) ;; *) failure "no 256-colour codes without COLORTERM" ;; esac
case "$capture" in *$'\e[38;2;'*) failure "24-bit colours without COLORTERM" ;; esac
# Ctrl+C is Ctrl-Break: exit code 3.
key C-c
expect_clean_exit 3 "Ctrl+C"

# --- An unattended run in the terminal: Ctrl+C ends it as SIGINT does, -----
# saved, with exit code 0 and the file named after the terminal is given back.
rm -f "$work"/*.ALG "$work/seconds.jsonl"
start 80 25 truecolor "--display terminal" "--driver demo --run analysis --json-lines seconds.jsonl"
expect_text 25 0 "ストップ" 10
# Once a second has been measured.
tries=200
while [ ! -s "$work/seconds.jsonl" ] && [ "$tries" -gt 0 ]; do
  sleep 0.1
  tries=$((tries - 1))
done
key C-c
expect_clean_exit 0 "Ctrl+C during --run"
saved=$(cd "$work" && ls ./*.ALG 2> /dev/null | sed 's|^\./||')
[ -n "$saved" ] || failure "Ctrl+C during --run: no .ALG saved"
tmux -S "$sock" capture-pane -p -t "$target" | grep -qx "wrote $saved" ||
  failure "Ctrl+C during --run: no 'wrote $saved' line"

# --- Without a window system the terminal is the default -------------------
# (and SIGTERM ends the run as Ctrl-Break does)
start 80 25 truecolor ""
main_menu_texts
kill -TERM "$(cat "$work/pid")"
expect_clean_exit 3 "SIGTERM"

# --- A stop from outside: the terminal back while stopped, the screen again -
# after the continue (kill -TSTP, not the Ctrl-Z key).
OWN_GROUP=1 start 80 25 truecolor
main_menu_texts
pid=$(cat "$work/pid")
kill -TSTP "$pid"
tries=50
until [ "$(ps -o stat= -p "$pid" | cut -c1)" = T ] || [ "$tries" -eq 0 ]; do
  sleep 0.1
  tries=$((tries - 1))
done
[ "$(ps -o stat= -p "$pid" | cut -c1)" = T ] || failure "SIGTSTP: the program did not stop"
[ "$(tmux -S "$sock" display -p -t "$target" '#{alternate_on}')" = 0 ] ||
  failure "SIGTSTP: stopped on the alternate screen"
[ "$(tmux -S "$sock" display -p -t "$target" '#{cursor_flag}')" = 1 ] ||
  failure "SIGTSTP: stopped with the cursor hidden"
pane_tty=$(tmux -S "$sock" display -p -t "$target" '#{pane_tty}')
[ "$(stty -F "$pane_tty" -g)" = "$(cat "$work/stty.before")" ] ||
  failure "SIGTSTP: stopped with the terminal settings changed"
kill -CONT "$pid"
main_menu_texts
[ "$(tmux -S "$sock" display -p -t "$target" '#{alternate_on}')" = 1 ] ||
  failure "SIGCONT: the screen was not entered again"
# The keys work as before the stop.
key F1
expect_text 3 62 "モニタモード"
key F8
key F8
expect_clean_exit 0 "F8 after a stop and a continue"

# --- A fatal signal: the terminal is put back before the default action ---
# (AddressSanitizer leaves SIGSEGV to the program's own handler: handle_segv=0)
start 80 25 truecolor
main_menu_texts
kill -SEGV "$(cat "$work/pid")"
expect_clean_exit failed "SIGSEGV"  # 139, or a sanitizer's report and its code

# --- Too small, then resized ------------------------------------------------
start 70 20 truecolor
expect_text 1 1 "Please make the terminal at least 80 x 25" 10
tmux -S "$sock" resize-window -t t -x 80 -y 25
main_menu_texts
tmux -S "$sock" resize-window -t t -x 60 -y 25
expect_text 1 1 "Please make the terminal at least 80 x 25"
# Larger: the screen in the middle.
tmux -S "$sock" resize-window -t t -x 100 -y 30
main_menu_texts 11 3
[ -z "$(row_text 2 | tr -d ' ')" ] || failure "row above the centred screen: '$(row_text 2)'"
[ -z "$(row_text 28 | tr -d ' ')" ] || failure "row below the centred screen: '$(row_text 28)'"
key F8
expect_clean_exit 0 "F8 after resizing"

# --- A damaged record in a replay -------------------------------------------
# The message waits until the terminal is back: the screen stays whole, and
# the line comes after the run, once, on the terminal's normal screen (had it
# been written during the run it would have gone with the alternate screen).
python3 "$TORMA_SOURCE_DIR/tools/make_edge_captures.py" "$work/edge" || failure "edge captures"
replay="-r $work/edge/truncated.pcap --speed 100 --keys F2,F1,eof,text:$work/played.txt,wait:600"
damaged="truncated.pcap: damaged record after frame 6, replay ends there"
for ending in TERM SEGV; do
  rm -f "$work/played.txt"
  start 80 25 truecolor "--display terminal" "$replay"
  expect_text 3 62 "解析モード" 10
  # The text dump is written once the replay has met the damage and told it.
  tries=200
  while [ ! -s "$work/played.txt" ] && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
  [ -s "$work/played.txt" ] || failure "$ending: the replay did not play out"
  during=$(tmux -S "$sock" capture-pane -p -t "$target")
  case "$during" in *damaged*) failure "$ending: the message is on the screen" ;; esac
  expect_text 3 62 "解析モード"
  expect_text 4 35 "プロトコル割合"
  expect_text 25 0 "ストップ"
  kill -"$ending" "$(cat "$work/pid")"
  if [ "$ending" = TERM ]; then
    expect_clean_exit 3 "SIGTERM after a damaged record"
  else
    expect_clean_exit failed "SIGSEGV after a damaged record"
  fi
  after=$(tmux -S "$sock" capture-pane -J -p -t "$target")
  [ "$(grep -c "$damaged" <<< "$after")" = 1 ] ||
    failure "$ending: want the damaged-record line once after the run"
  order=$(grep -n -e "パケットドライバの存在をチェックします" -e "$damaged" -e "AFTER THE RUN" <<< "$after" |
    sed 's/:.*//' | tr '\n' ' ')
  lines=($order)
  [ "${#lines[@]}" = 3 ] && [ "${lines[0]}" -lt "${lines[1]}" ] && [ "${lines[1]}" -lt "${lines[2]}" ] ||
    failure "$ending: start-up line, message, shell line out of order (lines $order)"
done

exit $fail
