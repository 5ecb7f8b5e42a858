#!/usr/bin/env bash
# --run: a capture file analysed or monitored by one option writes the same
# files as the key script a person would type, names them on standard output,
# goes to --output-dir, and ends with 0, or 1 when the save fails. --duration
# and --interval cut the measurement; SIGTERM and SIGHUP save what was
# measured; --json-lines gives each second as the files count it.
set -u
: "${TORMA:?}" "${TORMA_SOURCE_DIR:?}"
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"

captures="$TORMA_SOURCE_DIR/tests/captures"
export TZ=UTC LC_ALL=C.UTF-8
clock=(--clock 2024-05-21T09:05:07)
python3 "$TORMA_SOURCE_DIR/tools/make_large_capture.py" "$scratch/mixed.pcap" 6000 300 2000 \
  > /dev/null || { echo "FAIL: generated capture"; exit 1; }

# The figure after a label of a Shift-JIS .ALG or .FLG file.
alg_figure() { iconv -f SHIFT-JIS -t UTF-8 "$1" | sed -n "s/^$2, *//p" | tr -d '\r'; }

# The same files as the key script, byte for byte, for each sample capture in
# both modes, and with --save-capture the same .PCA beside the .ALG.
n=0 wiki_alg=""
for capture in "$captures"/*.pcap "$scratch/mixed.pcap"; do
  for row in "analysis|F2 F1 eof F1 F5 Enter F8 F8|" "monitor|F1 F1 eof F1 F5 Enter F8 F8|" \
             "analysis|F2 F1 eof F1 F5 Enter F8 F8|--save-capture"; do
    IFS='|' read -r mode keys extra <<< "$row"
    n=$((n + 1))
    keyed="$scratch/keyed$n" run="$scratch/run$n"
    mkdir "$keyed" "$run"
    # shellcheck disable=SC2086
    (cd "$keyed" && timeout 120 "$TORMA" -r "$capture" --speed lockstep --display none \
      "${clock[@]}" $extra --keys "$keys" > /dev/null 2>&1)
    # shellcheck disable=SC2086
    (cd "$run" && timeout 120 "$TORMA" -r "$capture" --run "$mode" --display none \
      "${clock[@]}" $extra > stdout 2> stderr)
    code=$?
    what="--run $mode $extra on $(basename "$capture")"
    [ "$(basename "$capture")|$mode|$extra" = "wikipedia.pcap|analysis|" ] &&
      wiki_alg="$run/03181906.ALG"
    check "$code" 0 "exit code of $what"
    want=$(cd "$keyed" && ls)
    check "$(cd "$run" && ls | grep -v '^std')" "$want" "files of $what"
    for file in $want; do check_file "$run/$file" "$keyed/$file" "$file of $what"; done
    check "$(grep -v "^$banner_line\$" "$run/stdout" | grep -v "^$check_line\$")" \
      "$(for file in $want; do echo "wrote $file"; done)" "standard output of $what"
  done
done

# --output-dir: made with the folders above it, the files go there alone and
# the lines name them as seen from where the program was started.
mkdir "$scratch/out"
(cd "$scratch/out" && timeout 60 "$TORMA" -r "$captures/wikipedia.pcap" --run analysis \
  --display none "${clock[@]}" --output-dir deep/er > stdout 2> stderr)
check "$?" 0 "exit code with --output-dir"
check "$(cd "$scratch/out" && ls)" "$(printf 'deep\nstderr\nstdout')" "what --output-dir leaves"
check "$(ls "$scratch/out/deep/er")" "03181906.ALG" "the folder's files"
check "$(grep '^wrote' "$scratch/out/stdout")" "wrote deep/er/03181906.ALG" "the wrote line"
check_file "$scratch/out/deep/er/03181906.ALG" "$wiki_alg" ".ALG in --output-dir"
# A folder that can't be made: one line, 255, nothing measured.
touch "$scratch/out/plain"
out=$(cd "$scratch/out" && timeout 60 "$TORMA" -r "$captures/wikipedia.pcap" --run analysis \
  --display none --output-dir plain/sub 2>&1 > /dev/null)
check "$?" 255 "exit code with an --output-dir under a file"
check "$(grep -c '^torma: --output-dir' <<< "$out")" 1 "lines about the --output-dir"

# A save that fails (every name the measurement may take is taken): the
# reason on standard error, no wrote line, exit code 1. So is a measurement
# of nothing.
mkdir "$scratch/full"
(cd "$scratch/full" && python3 -c '
open("03181906.ALG", "w").close()
for n in range(1, 1000):
    tail = "~%d" % n
    open("03181906"[:8 - len(tail)] + tail + ".ALG", "w").close()')
(cd "$scratch/full" && timeout 60 "$TORMA" -r "$captures/wikipedia.pcap" --run analysis \
  --display none "${clock[@]}" > "$scratch/full.out" 2> "$scratch/full.err")
check "$?" 1 "exit code of a failed save"
check "$(grep -c '^wrote' "$scratch/full.out")" 0 "wrote lines of a failed save"
check "$(grep -c '^torma: could not save 03181906.ALG' "$scratch/full.err")" 1 \
  "lines about the failed save"
mkdir "$scratch/empty"
python3 -c 'import struct, sys
open(sys.argv[1], "wb").write(struct.pack("<IHHiIII", 0xa1b2c3d4, 2, 4, 0, 0, 65535, 1))' \
  "$scratch/empty/empty.pcap"
(cd "$scratch/empty" && timeout 60 "$TORMA" -r empty.pcap --run analysis --display none \
  > stdout 2> stderr)
check "$?" 1 "exit code of a measurement of nothing"
check "$(grep -c '^torma: nothing saved' "$scratch/empty/stderr")" 1 "lines about nothing saved"

# --duration and --interval in lockstep: the measurement's own seconds. The
# 7 s of wikipedia.pcap in intervals of 2 s are four files whose frames add
# up to the whole capture's, each but the last 2 s long.
mkdir "$scratch/cut"
(cd "$scratch/cut" && timeout 60 "$TORMA" -r "$captures/wikipedia.pcap" --run analysis \
  --display none "${clock[@]}" --duration 3s > stdout 2> stderr)
check "$?" 0 "exit code with --duration"
check "$(alg_figure "$scratch/cut/03181906.ALG" '測定時間\[s\]：')" 3 "seconds with --duration 3s"
mkdir "$scratch/every"
(cd "$scratch/every" && timeout 60 "$TORMA" -r "$captures/wikipedia.pcap" --run analysis \
  --display none "${clock[@]}" --interval 2s > stdout 2> stderr)
check "$?" 0 "exit code with --interval"
files=$(grep '^wrote' "$scratch/every/stdout" | cut -d' ' -f2)
check "$(wc -w <<< "$files")" 4 "files of --interval 2s"
total=0 seconds=""
for file in $files; do
  total=$((total + $(alg_figure "$scratch/every/$file" '合計フレーム数：')))
  seconds="$seconds $(alg_figure "$scratch/every/$file" '測定時間\[s\]：')"
done
check "$total" "$(alg_figure "$wiki_alg" '合計フレーム数：')" "frames of the intervals"
check "$seconds" " 2 2 2 1" "seconds of the intervals"

# --json-lines: every line parses, and their frames are the .FLG's
# per-second figures and add up to the .ALG's total.
mkdir "$scratch/json"
for mode in analysis monitor; do
  (cd "$scratch/json" && timeout 60 "$TORMA" -r "$scratch/mixed.pcap" --run $mode \
    --display none "${clock[@]}" --json-lines $mode.jsonl > /dev/null 2>&1)
  check "$?" 0 "exit code with --json-lines in $mode mode"
done
python3 - "$scratch/json" << 'EOF' || fail=1
import glob, json, os, sys
folder = sys.argv[1]
def lines(mode):
    with open(os.path.join(folder, mode + '.jsonl')) as f:
        return [json.loads(line) for line in f]
analysis, monitor = lines('analysis'), lines('monitor')
alg = open(glob.glob(os.path.join(folder, '*.ALG'))[0], encoding='shift_jis').read()
total = int(alg.split('合計フレーム数：,')[1].split()[0])
flg = open(glob.glob(os.path.join(folder, '*.FLG'))[0], encoding='shift_jis').read()
seconds = [int(line.split(',')[1]) for line in flg.splitlines() if line[:1].isdigit()]
problems = []
if sum(line['frames'] for line in analysis) != total:
    problems.append('analysis frames %d, .ALG %d' % (sum(l['frames'] for l in analysis), total))
if [line['frames'] for line in monitor] != seconds:
    problems.append('monitor frames differ from the .FLG seconds')
for line in analysis:
    if sum(line['protocol'].values()) - line['protocol']['SNAP'] != line['frames'] or \
            sum(line['size'].values()) != line['frames']:
        problems.append('classes of %s do not add up to its frames' % line['time'])
    if line['mode'] != 'analysis' or not line['time'].endswith('+00:00'):
        problems.append('mode or time of %s' % line)
if any('protocol' in line for line in monitor):
    problems.append('classes in monitor mode')
for problem in problems:
    print('FAIL: --json-lines: ' + problem)
sys.exit(1 if problems else 0)
EOF
# A reader that has gone away: one line, and the measurement is saved whole.
mkdir "$scratch/closed"
python3 - "$TORMA" "$scratch/closed" "$captures/wikipedia.pcap" << 'EOF' || fail=1
import os, subprocess, sys
program, folder, capture = sys.argv[1:4]
read_end, write_end = os.pipe()
os.close(read_end)
done = subprocess.run([program, '-r', capture, '--run', 'analysis', '--display', 'none',
                       '--clock', '2024-05-21T09:05:07', '--json-lines', '-'], cwd=folder,
                      stdout=write_end, stderr=subprocess.PIPE, timeout=60)
lines = [l for l in done.stderr.decode().splitlines() if l.startswith('torma: --json-lines')]
if done.returncode != 0 or len(lines) != 1:
    print('FAIL: closed reader: code %d, %d lines' % (done.returncode, len(lines)))
    sys.exit(1)
EOF
check_file "$scratch/closed/03181906.ALG" "$wiki_alg" ".ALG with the JSON reader gone"

# Signals on an endless source: SIGHUP saves the interval under way and starts
# the next, SIGTERM saves that one and ends with 0. Each waits for a second
# of the measurement to have been stepped, as its JSON line shows.
wait_lines() {  # FILE COUNT: until FILE has COUNT lines (or the program ended)
  for _ in $(seq 600); do
    [ "$({ wc -l < "$1"; } 2> /dev/null || echo 0)" -ge "$2" ] && return 0
    kill -0 "$pid" 2> /dev/null || return 1
    sleep 0.1
  done
  return 1
}
mkdir "$scratch/signals"
(cd "$scratch/signals" && exec "$TORMA" --driver demo --run analysis --display none \
  --interval 1h --json-lines seconds.jsonl > stdout 2> stderr) &
pid=$!
wait_lines "$scratch/signals/seconds.jsonl" 1 && kill -HUP $pid
# The banner's two lines and the first file's.
if wait_lines "$scratch/signals/stdout" 3; then
  wait_lines "$scratch/signals/seconds.jsonl" $(($(wc -l < "$scratch/signals/seconds.jsonl") + 1))
fi
kill -TERM $pid
wait $pid
check "$?" 0 "exit code after SIGHUP and SIGTERM"
check "$(grep -c '^wrote .*\.ALG$' "$scratch/signals/stdout")" 2 "files after SIGHUP and SIGTERM"
for file in $(grep '^wrote' "$scratch/signals/stdout" | cut -d' ' -f2); do
  frames=$(alg_figure "$scratch/signals/$file" '合計フレーム数：')
  [ "${frames:-0}" -gt 0 ] || { echo "FAIL: $file holds no frames"; fail=1; }
done

# Values the run refuses before it starts.
for args in "--run idle" "--run analysis --duration 0" "--run analysis --duration 5x" \
            "--run analysis --interval 3w" "--run monitor --interval 32768s" \
            "--duration 1m" "--interval 1m" "--output-dir x" "--capture fill" \
            "--run monitor --capture ring" "--run analysis --capture all" \
            "--run analysis --keys F8" "--run analysis --json-lines ''"; do
  out=$(eval "timeout 20 \"\$TORMA\" --driver demo --display none $args" 2>&1 > /dev/null)
  check "$?" 255 "exit code of $args"
  check "$(head -n1 <<< "$out" | cut -c1-7)" "torma: " "first line of $args"
done
# The longest monitor interval its file holds is taken.
(cd "$scratch/cut" && timeout 60 "$TORMA" -r "$captures/wikipedia.pcap" --run monitor \
  --display none --interval 32767s > /dev/null 2>&1)
check "$?" 0 "exit code of --run monitor --interval 32767s"

exit $fail
