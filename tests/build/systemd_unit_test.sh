#!/usr/bin/env bash
# The systemd unit of the probe, doc/torma@.service: systemd-analyze verify
# finds nothing wrong with an instance of it (skipped, 77, where that tool is
# missing), and its command line, with the unit's own settings filled in, is
# one the program takes: it measures, saves into the state directory and ends
# with 0 at the end of its duration.
set -u
: "${TORMA:?}" "${TORMA_SOURCE_DIR:?}"
unit="$TORMA_SOURCE_DIR/doc/torma@.service"
command -v systemd-analyze > /dev/null || { echo "no systemd-analyze, skipped"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0

# The instance for lo, the program where the unit names it by name alone,
# and its manual page where `man` looks.
sed "s|^ExecStart=torma |ExecStart=$TORMA |" "$unit" > "$scratch/torma@lo.service"
mkdir -p "$scratch/man/man1"
cp "$TORMA_SOURCE_DIR/doc/torma.1" "$scratch/man/man1/"
if ! out=$(cd "$scratch" && MANPATH="$scratch/man" systemd-analyze verify \
    "$scratch/torma@lo.service" 2>&1); then
  echo "FAIL: systemd-analyze verify: $out"; fail=1
fi
[ -z "$out" ] || { echo "FAIL: systemd-analyze verify says: $out"; fail=1; }

# What the unit asks for.
for setting in DynamicUser=yes NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes \
               "AmbientCapabilities=CAP_NET_RAW CAP_NET_ADMIN" StateDirectory=torma/%i; do
  grep -qx "$setting" "$unit" || { echo "FAIL: the unit has no $setting"; fail=1; }
done

# Its command, as systemd would run it (the unit's environment, the state
# directory; ${X} one word, $X split at blanks), on the demo segment for two
# seconds instead of the interface.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir "$scratch/state"
mapfile -t words < <(python3 - "$unit" "$scratch/state" "localhost:$port" << 'PY'
import re, shlex, sys
unit, state, metrics = sys.argv[1:4]
lines = open(unit).read().splitlines()
env = {}
for line in lines:
    if line.startswith('Environment='):
        env.update(word.split('=', 1) for word in shlex.split(line[len('Environment='):]))
env.update(STATE_DIRECTORY=state, TORMA_METRICS=metrics)
command = next(l for l in lines if l.startswith('ExecStart=torma '))[len('ExecStart=torma '):]
command = command.replace('-i %I', '--driver demo')
for word in shlex.split(command):
    if re.fullmatch(r'\$\{\w+\}', word):
        print(env[word[2:-1]])
    elif re.fullmatch(r'\$\w+', word):
        for part in env[word[1:]].split():
            print(part)
    else:
        print(word)
PY
)
(cd "$scratch" && timeout 60 "$TORMA" "${words[@]}" --duration 2s > stdout 2> stderr
 echo $? > code)
[ "$(cat "$scratch/code")" = 0 ] ||
  { echo "FAIL: the unit's command ended with $(cat "$scratch/code"):"; cat "$scratch/stderr"; fail=1; }
saved=$(ls "$scratch/state")
[ -n "$saved" ] && grep -qx "wrote $scratch/state/$saved" "$scratch/stdout" ||
  { echo "FAIL: the unit's command saved '$saved':"; cat "$scratch/stdout"; fail=1; }
exit $fail
