#!/usr/bin/env bash
# The window's size and place on screens of two sizes under a virtual X
# server, read back from the server: the first size is the largest whole
# factor of 640 x 480 that fits the screen (or --scale's), centred; resized,
# the picture is scaled by the largest whole factor that fits the window,
# centred, black around. Before graphics the window shows the text console:
# the start-up lines and the /dd prompt are read back from its picture, and a
# start-up that fails keeps its reason there until a key is pressed.
set -u
command -v Xvfb > /dev/null || { echo "skipped: Xvfb is not installed"; exit 77; }
command -v xdotool > /dev/null || { echo "skipped: xdotool is not installed"; exit 77; }
: "${TORMA:?}" "${TORMA_BUILD_DIR:?}" "${TORMA_SOURCE_DIR:?}"
compare=$TORMA_BUILD_DIR/png_compare
read_text=$TORMA_BUILD_DIR/read_window_text
export LC_ALL=C.UTF-8

. "$TORMA_SOURCE_DIR/tests/support/x_server.sh"
work=$(mktemp -d)
xvfb_pid=""
torma_pid=""
cleanup() {
  [ -n "$torma_pid" ] && kill "$torma_pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
unset WAYLAND_DISPLAY TORMA_WINDOW_SHOT TORMA_KEY_LOG TORMA_SPEAKER_LOG
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"  # SDL's own libraries

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

start_server() {  # WIDTHxHEIGHT
  start_x_server "$work" "$1" || exit 1
}

# Starts the program in the window; waits for the window to be mapped.
start_in_window() {
  rm -f "$work/now.png"
  TORMA_WINDOW_SHOT="$work/now.png" timeout 120 "$TORMA" --display sdl "$@" \
    > "$work/out" 2> "$work/err" &
  torma_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --class torma | head -n 1)
  [ -n "$window" ] || { fail "no window appeared ($*)"; return 1; }
}

geometry() {  # "WIDTHxHEIGHT+X+Y" of the window, as the server has it
  xdotool getwindowgeometry "$window" |
    sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/+\1+\2/p; s/.*Geometry: //p' |
    tac | tr -d '\n'
}

expect_exit() {  # CODE WHAT
  wait "$torma_pid"
  local code=$?
  torma_pid=""
  [ "$code" -eq "$1" ] || { fail "$2: exit code $code, want $1"; sed 's/^/  /' "$work/err"; }
}

# Waits until the window's picture passes a check (it is written after
# every present, so it follows the window with the program's pace).
wait_for_picture() {  # WHAT COMMAND...
  local what=$1 tries=200
  shift
  while [ "$tries" -gt 0 ]; do
    [ -s "$work/now.png" ] && "$@" > /dev/null 2>&1 && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  fail "$what"
  return 1
}

# The start-up lines of a run without a driver with /dd, in the order printed.
startup_lines=("ＴＯＲＭＡ for DOS/V  Ver0.54"
  "パケットドライバの存在をチェックします"
  "パケットドライバが見つかりませんでした。"
  ""
  "デバッグモードに入ります")
prompt_shown() {  # FACTOR X Y: the /dd prompt on row 5, the lines above it
  "$read_text" "$work/now.png" "$@" > "$work/text" || return 1
  local row=1 line
  for line in "${startup_lines[@]}"; do
    got=$(sed -n "${row}p" "$work/text" | sed 's/ *$//')
    case "$got" in "$line"*) ;; *) return 1 ;; esac
    [ -n "$line" ] || [ -z "$got" ] || return 1
    row=$((row + 1))
  done
}

# --- First sizes ---------------------------------------------------------
# screen, options, the window's geometry, the picture's scale in it
cases=("1024x768||640x480+192+144|1"
  "1920x1080||1280x960+320+60|2"
  "1920x1080|--scale 1|640x480+640+300|1"
  "1024x768|--scale 2|1280x960+0+0|2")
server=""
for case in "${cases[@]}"; do
  IFS='|' read -r screen options want factor <<< "$case"
  [ "$screen" = "$server" ] || start_server "$screen"
  server=$screen
  # shellcheck disable=SC2086
  start_in_window --driver none $options /dd || continue
  got=$(geometry)
  [ "$got" = "$want" ] || fail "screen $screen $options: window $got, want $want"
  # The text phase in the window: the lines printed, the prompt where the key
  # is asked for; and on standard output as well.
  if wait_for_picture "screen $screen $options: no /dd prompt in the window" \
    prompt_shown "$factor" 0 0; then
    :
  else
    sed 's/^/  | /' "$work/text"
  fi
  grep -q "デバッグモードに入ります" "$work/out" || fail "the prompt is not on standard output"
  xdotool key --window "$window" Return F8
  expect_exit 0 "screen $screen $options: Enter, then F8 in the main menu"
done

# --- A start-up that fails: its reason stays in the window until a key -----
start_server 1024x768
not_found() {
  "$read_text" "$work/now.png" 1 0 0 > "$work/text" || return 1
  [ "$(sed -n 3p "$work/text" | sed 's/ *$//')" = "${startup_lines[2]}" ] &&
    [ -z "$(sed -n 4,25p "$work/text" | tr -d ' \n')" ]
}
if start_in_window --driver none; then
  wait_for_picture "no driver: the message is not in the window" not_found ||
    sed 's/^/  | /' "$work/text"
  kill -0 "$torma_pid" 2> /dev/null || fail "no driver: the window did not wait for a key"
  xdotool key --window "$window" Return
  expect_exit 255 "no driver, a key in the window"
fi
# A scripted run never waits.
timeout 30 "$TORMA" --display sdl --driver none --keys F8 > /dev/null 2>&1
code=$?
[ "$code" = 255 ] || fail "no driver with a key script: exit code $code, want 255 at once"

# --- Resized: whole factors that fit, centred, black around -----------------
start_server 1920x1080
if start_in_window --driver demo --keys "wait:1 shot:$work/frame.png wait:600"; then
  # size of the window, the picture's factor and top-left corner in it
  for resize in "1000x700|1|180|110" "1300x1000|2|10|20" "2000x1500|3|40|30" "640x480|1|0|0"; do
    IFS='|' read -r size factor x y <<< "$resize"
    xdotool windowsize "$window" "${size%x*}" "${size#*x}"
    wait_for_picture "resized to $size: the main menu at factor $factor at $x,$y" \
      "$compare" "$work/now.png" "$work/frame.png" "$factor" "$x" "$y" ||
      "$compare" "$work/now.png" "$work/frame.png" "$factor" "$x" "$y"
  done
  xdotool key --window "$window" F8
  expect_exit 0 "F8 after the resizing"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures window check(s) failed"
  exit 1
fi
echo "window size checks passed"
