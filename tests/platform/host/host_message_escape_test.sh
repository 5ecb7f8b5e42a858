#!/usr/bin/env bash
# Control characters that reach a message of the program from outside (an
# option's value, a file name, a key script's path) are written as \xNN in
# every kind of message: an option error, a --metrics error at start, a host
# warning during the run. Each run leaves exactly the one line it should.
set -u
[ -x "${TORMA:-}" ] || { echo "TORMA not set"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work" || exit 1
fail=0

lf=$'\n'
esc=$'\e'
bel=$'\a'
# check_case WHAT LINE ARGS...: the run with ARGS writes LINE as its one message.
check_case() {
  local what=$1 want=$2
  shift 2
  "$TORMA" "$@" > /dev/null 2> err.txt < /dev/null
  # An option error is followed by the usage, which holds no "torma:" line.
  local lines
  lines=$(grep -c 'torma:' err.txt)
  if [ "$lines" != 1 ] || [ "$(head -n 1 err.txt)" != "$want" ]; then
    echo "FAIL: $what: standard error was:"; cat -A err.txt; echo "wanted:"; echo "$want"
    fail=1
  fi
  if LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' err.txt; then
    echo "FAIL: $what: a control character reached standard error"; fail=1
  fi
}

check_case "option error" \
  "torma: bad --scale value '2\\x0Atorma: forged' (1 to 4)" \
  --display none --scale "2${lf}torma: forged"
check_case "--metrics error at start" \
  "torma: bad --metrics value '1\\x0Atorma: forged' (PORT from 1 to 65535)" \
  --display none --metrics "1${lf}torma: forged" --keys F8
check_case "capture file that can't be opened" \
  "torma: capture file no\\x0Atorma: forged\\x1B[2J.pcap: No such file or directory" \
  --display none -r "no${lf}torma: forged${esc}[2J.pcap" --keys "wait:1 F8"
check_case "text dump that can't be written" \
  "torma: could not write text dump missing/a\\x1B[2J\\x07" \
  --display none --driver demo --keys "text:missing/a${esc}[2J${bel} F8"

[ $fail -eq 0 ] && echo "host message escape test: passed"
exit $fail
