#!/usr/bin/env bash
# The SDL window under a virtual X server: it shows what the framebuffer
# holds, scaled by 2, and the keys typed into it reach the system as the PC
# keyboard's bytes; Ctrl+C, Ctrl+Break, closing the window and the X server
# going away end the run as Ctrl-Break does.
set -u
command -v Xvfb > /dev/null || { echo "skipped: Xvfb is not installed"; exit 77; }
command -v xdotool > /dev/null || { echo "skipped: xdotool is not installed"; exit 77; }
: "${TORMA:?}" "${TORMA_BUILD_DIR:?}" "${TORMA_SOURCE_DIR:?}"
compare=$TORMA_BUILD_DIR/png_compare
close_window=$TORMA_BUILD_DIR/x11_close_window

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

start_x_server "$work" 1400x1100 || exit 1
unset WAYLAND_DISPLAY TORMA_WINDOW_SHOT TORMA_KEY_LOG TORMA_SPEAKER_LOG
# SDL's video leaves a few allocations of its D-Bus and renderer libraries
# behind at exit; the leak check of a sanitizer build is for the program's
# own memory, which the headless tests cover.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Starts the program in the window in the background; waits for its window.
start_in_window() {
  : > "$work/keys.log"
  : > "$work/tones"
  rm -f "$work/now.png"
  TORMA_KEY_LOG="$work/keys.log" TORMA_SPEAKER_LOG="$work/tones" TORMA_WINDOW_SHOT="$work/now.png" \
    timeout 30 "$TORMA" --driver demo --display sdl "$@" > "$work/out" 2> "$work/err" &
  torma_pid=$!
  # The window of the program's class (searching by its title depends on
  # the locale's view of the full-width letters).
  window=$(timeout 10 xdotool search --sync --class torma | head -n 1)
  [ -n "$window" ] || { fail "no window appeared"; return 1; }
  # The window takes the focus itself; the pointer goes there too, so the
  # keys reach it whichever focus rule the server keeps.
  xdotool mousemove --window "$window" 40 40
  xdotool windowfocus --sync "$window"
  sleep 1  # until the main menu polls the keyboard
}

# Waits for the program to end and checks its exit code.
expect_exit() {
  local want=$1 what=$2 code
  wait "$torma_pid"
  code=$?
  torma_pid=""
  if [ "$code" -ne "$want" ]; then
    fail "$what: exit code $code, expected $want; keys seen: $(paste -sd '|' "$work/keys.log")"
    sed 's/^/  /' "$work/err"
  fi
}

# 1. The window shows the framebuffer. The window's picture is read back after
# every present; the screen is still after the shot, so the last one is it.
# A file of the user's named like a half-written picture is left alone, and
# no half-written picture is left behind.
printf 'the user' > "$work/window.png.part"
TORMA_WINDOW_SHOT="$work/window.png" TORMA_SPEAKER_LOG="$work/tones" timeout 60 \
  "$TORMA" --driver demo --display sdl --keys "wait:1 shot:$work/frame.png wait:1 F8" \
  > "$work/out" 2> "$work/err"
code=$?
[ "$code" -eq 0 ] || { fail "picture run: exit code $code"; sed 's/^/  /' "$work/err"; }
if [ -f "$work/window.png" ] && [ -f "$work/frame.png" ]; then
  "$compare" "$work/window.png" "$work/frame.png" 2 || fail "the window differs from the framebuffer"
else
  fail "no window capture or no framebuffer shot"
fi
[ "$(tail -n 1 "$work/tones" 2> /dev/null)" = "880 300" ] || fail "F8 did not end with a 300 ms beep at 880 Hz"
[ "$(cat "$work/window.png.part")" = "the user" ] || fail "the window's picture wrote over window.png.part"
left=$(cd "$work" && ls window.png.* | grep -v '^window.png.part$')
[ -z "$left" ] || fail "half-written pictures left behind: $left"

# 2. Keys typed into the window: the main menu ignores all but the last.
if start_in_window; then
  size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  [ "$size" = "1280x960" ] || fail "window size $size, expected 1280x960"
  xdotool key Up Down Prior Next Left Right Return KP_Enter Escape BackSpace F3 F4 F5 F6 F7
  xdotool type --delay 20 'az 09~'
  xdotool key F8
  expect_exit 0 "F8 typed into the window"
  expected="00 48|00 50|00 49|00 51|00 4b|00 4d|0d|0d|1b|08|00 3d|00 3e|00 3f|00 40|00 41|"
  expected+="61|7a|20|30|39|7e|00 42"
  got=$(paste -sd '|' "$work/keys.log")
  [ "$got" = "$expected" ] || fail "key bytes: got $got, expected $expected"
  tones=$(paste -sd '|' "$work/tones")
  [ "$tones" = "880 300" ] || fail "tones of the exit: $tones, expected 880 300"
fi

# 3. Ctrl-Break from the window, three ways. The first run enters monitor mode
# with F1 before: the main menu answers with its 100 ms beep and the window
# changes from the main menu's picture.
for way in "key ctrl+c" "key ctrl+Pause" "close"; do
  start_in_window || continue
  expected="break"
  if [ "$way" = "key ctrl+c" ]; then
    xdotool key F1
    sleep 0.5
    expected="00 3b|break"
    "$compare" "$work/now.png" "$work/frame.png" 2 2> /dev/null
    [ $? -eq 1 ] || fail "the window still shows the main menu after F1"
  fi
  if [ "$way" = "close" ]; then
    "$close_window" "$window" || fail "could not ask the window to close"
  else
    xdotool $way
  fi
  expect_exit 3 "$way"
  got=$(paste -sd '|' "$work/keys.log")
  [ "$got" = "$expected" ] || fail "$way: key log $got, expected $expected"
  if [ "$way" = "key ctrl+c" ]; then
    [ "$(head -n 1 "$work/tones")" = "880 100" ] || fail "F1 gave no 100 ms beep at 880 Hz"
  fi
done

# 4. The window's title names the program in ASCII in either language, so a
# search for "TORMA" among the windows finds it; in English it is all English.
for lang in ja en; do
  if start_in_window --lang "$lang" --keys "wait:600"; then
    title=$(xdotool getwindowname "$window")
    case "$lang:$title" in
      "ja:ＴＯＲＭＡ for DOS/V (TORMA)" | "en:TORMA for DOS/V") ;;
      *) fail "the window's title in $lang: '$title'" ;;
    esac
    kill -TERM "$torma_pid"
    wait "$torma_pid" 2> /dev/null
    torma_pid=""
  fi
done

# 5. The window system going away under a running measurement (the X server
# killed) ends the run as closing the window does: exit code 3 and one line
# naming the cause, not Xlib's own lines and its exit code 1. Last, as the
# server is gone after it.
if start_in_window --keys "F1 F1 wait:600"; then
  sleep 1  # the measurement runs
  kill -KILL "$xvfb_pid"
  wait "$xvfb_pid" 2> /dev/null
  xvfb_pid=""
  expect_exit 3 "the X server killed"
  lines=$(grep -c . "$work/err")
  [ "$lines" = 1 ] && grep -q '^torma: the connection to the X server :[0-9]* was lost; ' "$work/err" ||
    { fail "the X server killed: standard error is not one line naming the loss:"; sed 's/^/  /' "$work/err"; }
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures window check(s) failed"
  exit 1
fi
echo "window checks passed"
