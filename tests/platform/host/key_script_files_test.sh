#!/usr/bin/env bash
# The key script's shots and text dumps are written as the saves are: a file
# size limit makes them fail with a line each while the run goes on (never
# an end by SIGXFSZ), nothing half-written is left, an earlier file is
# replaced whole (a hard link to it keeps the old contents), a full device
# under the name is written directly and its failure told, and as root a
# link of another user's is not followed.
set -u
[ -x "${TORMA:-}" ] || { echo "TORMA not set"; exit 77; }
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2> /dev/null; rm -rf "$work"' EXIT INT TERM
cd "$work" || exit 1
fail=0
check() { if [ "$1" != "$2" ]; then echo "FAIL: $3: got '$1', want '$2'"; fail=1; fi; }
run() { "$TORMA" --display none --driver demo --keys "$1 F8" > /dev/null 2> err.txt < /dev/null; }

# Under a file size limit of 1 KiB: both fail, each told, the run ends as asked.
mkdir limit
(cd limit && ulimit -f 1 && exec "$TORMA" --display none --driver demo \
  --keys "text:dump.txt shot:shot.png text:dump.txt F8") > /dev/null 2> err.txt < /dev/null
check "$?" 0 "exit code of a run whose shots exceed the file size limit"
check "$(cat err.txt)" "torma: could not write text dump dump.txt
torma: could not write screenshot shot.png
torma: could not write text dump dump.txt" "lines of the failed writes"
check "$(ls -A limit | tr '\n' ' ')" "" "files left under the size limit"

# An earlier file is replaced by a whole new one.
echo old > dump.txt
ln dump.txt kept.txt
run "text:dump.txt shot:shot.png"
check "$?" 0 "exit code of a run with a text dump and a shot"
check "$(cat err.txt)" "" "standard error of a run with a text dump and a shot"
check "$(cat kept.txt)" "old" "a hard link to the earlier dump"
check "$(head -n 1 dump.txt | grep -c '^ＴＯＲＭＡ for DOS/V')" 1 "the new dump's first line"
check "$(head -c 8 shot.png | od -An -tx1 | tr -d ' \n')" "89504e470d0a1a0a" "the shot is a PNG"
check "$(ls -A | tr '\n' ' ')" "dump.txt err.txt kept.txt limit shot.png " "files beside the dump"

# The full device under the name: written directly, the failure told.
if [ "$(stat -L -c '%F %t:%T' /dev/full 2> /dev/null)" = "character special file 1:7" ]; then
  ln -s /dev/full full.txt
  run "text:full.txt"
  check "$(cat err.txt)" "torma: could not write text dump full.txt" "a text dump to /dev/full"
  check "$(stat -c %F full.txt)" "symbolic link" "the link to /dev/full"
  check "$(stat -L -c '%F %t:%T' /dev/full)" "character special file 1:7" "/dev/full afterwards"
  rm full.txt
fi

# As root, in a folder anyone may write: nobody's link at the name is refused.
if [ "$(id -u)" = 0 ] && id nobody > /dev/null 2>&1; then
  mkdir -m 1777 shared
  echo precious > precious.txt
  ln -s "$work/precious.txt" shared/dump.txt
  chown -h nobody shared/dump.txt
  run "text:shared/dump.txt"
  check "$(cat err.txt)" "torma: could not write text dump shared/dump.txt" "nobody's link"
  check "$(cat precious.txt)" "precious" "the file nobody's link points at"
fi

[ $fail -eq 0 ] && echo "key script files test: passed"
exit $fail
