#!/usr/bin/env bash
# torma-export on files the analyser wrote itself (a replay through monitor
# mode, analysis mode and the node list's save): its CSV and JSON parsed back
# by Python's csv and json readers and compared with the same files read here
# on their own; damaged and foreign files give one line naming the file and
# the line, exit 1 and nothing on standard output.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
export TZ=UTC
export_tool="$TORMA_BUILD_DIR/torma-export"
cd "$scratch" || exit 1
python3 "$TORMA_SOURCE_DIR/tools/make_trunk_capture.py" trunk.pcap untagged.pcap > /dev/null
# A name with a comma and quotes, in Shift-JIS.
printf '10.0.0.1 サーバ,"一"\r\n10.0.0.2 plain\r\n' | iconv -f UTF-8 -t CP932 > HOSTS
for keys in "F1 F1 eof F1 F5 Enter F8 F8" "F2 F1 eof F1 F5 Enter F4 F5 Enter F8 F8 F8"; do
  timeout 120 "$TORMA" -r untagged.pcap --speed lockstep --display none --keys "$keys" \
    > /dev/null 2>&1
  check "$?" 0 "exit code of the replay '$keys'"
done
check "$(ls 08150630.FLG 08150630.ALG NODE.INI 2>&1 | tr '\n' ' ')" \
  "08150630.ALG 08150630.FLG NODE.INI " "files the replays wrote"

for file in 08150630.FLG 08150630.ALG NODE.INI; do
  "$export_tool" "$file" > "$file.csv" 2> err.txt
  check "$?" 0 "exit code of torma-export $file"
  check "$(cat err.txt)" "" "standard error of torma-export $file"
  "$export_tool" --json "$file" > "$file.json"
  check "$?" 0 "exit code of torma-export --json $file"
done
# Each table of the .ALG on its own; the default is its stations.
for table in summary protocols sizes stations; do
  "$export_tool" --table "$table" 08150630.ALG > "ALG-$table.csv"
  check "$?" 0 "exit code of torma-export --table $table"
done
cmp -s ALG-stations.csv 08150630.ALG.csv
check "$?" 0 "the .ALG's stations as its default table"
"$export_tool" --table=seconds 08150630.FLG | cmp -s - 08150630.FLG.csv
check "$?" 0 "--table=seconds of the .FLG as its default"
# Two files of one kind: one header, then the rows of each in turn.
"$export_tool" --table summary 08150630.ALG 08150630.ALG > two.csv
check "$(sed -n 1p two.csv)" "$(sed -n 1p ALG-summary.csv)" "the header of two summaries"
check "$(sed 1d two.csv)" "$(sed 1d ALG-summary.csv; sed 1d ALG-summary.csv)" \
  "the rows of two summaries"
"$export_tool" --json 08150630.FLG 08150630.ALG NODE.INI > all.json
check "$?" 0 "exit code of torma-export --json with three files"

python3 - <<'PY' || fail=1
import csv, json, re, sys

def lines(name):
    text = open(name, 'rb').read().decode('cp932')
    assert text.endswith('\r\n') and '\n' not in text.replace('\r\n', ''), name
    return text.split('\r\n')[:-1]

def tables(name):
    """The one table of a CSV output, as a list of dicts (in a list, so that
    `[rows] = tables(...)` also checks there is only one)."""
    rows = list(csv.reader(open(name, encoding='utf-8', newline='')))
    assert rows and all(len(r) == len(rows[0]) for r in rows), name
    return [[dict(zip(rows[0], r)) for r in rows[1:]]]

bad = []
def want(got, expected, what):
    if got != expected:
        bad.append('%s: got %r, want %r' % (what, got, expected))

# The monitor data file: one row a second, its time the start plus the second.
flg = lines('08150630.FLG')
start = re.match(r'測定開始時：, (\d+)/(\d+)/(\d+), (\d+):(\d+):(\d+)$', flg[3]).groups()
seconds = [l.split(', ') for l in flg[7:]]
want(len(seconds), int(flg[4].split(', ')[1]), 'FLG rows')
[rows] = tables('08150630.FLG.csv')
doc = json.load(open('08150630.FLG.json'))
want(doc['kind'], 'monitor', 'FLG kind')
want(doc['start'], '%s-%s-%sT%s:%s:%s' % start, 'FLG start')
want(doc['second_count'], len(seconds), 'FLG seconds')
for i, (n, frames, util, errors) in enumerate(seconds):
    t = int(start[5]) + i
    time = '%s-%s-%sT%s:%02d:%02d' % (start[0], start[1], start[2], start[3],
                                      int(start[4]) + t // 60, t % 60)
    expected = {'second': n, 'time': time, 'frames': frames, 'utilisation_percent': util,
                'errors': errors}
    want(rows[i], expected, 'FLG CSV row %d' % (i + 1))
    sample = doc['seconds'][i]
    want(sample, {'second': int(n), 'time': time, 'frames': int(frames),
                  'utilisation_percent': float(util), 'errors': int(errors)},
         'FLG JSON sample %d' % (i + 1))

# The analysis statistics file.
alg = lines('08150630.ALG')
[summary], [protocols], [sizes], [stations] = (
    tables('ALG-%s.csv' % t) for t in ('summary', 'protocols', 'sizes', 'stations'))
doc = json.load(open('08150630.ALG.json'))
number = lambda l: l.split(', ')[-1]
want(summary, [{'start': '2024-08-15T06:30:10', 'seconds': number(alg[4]),
                'station_count': number(alg[6]), 'total_frames': number(alg[8]),
                'peak_frames': number(alg[9]), 'peak_utilisation_percent': number(alg[10])}],
     'ALG summary')
names = ['IP', 'ARP', 'IPX', 'AppleTalk', 'NetBEUI', 'IEEE802.3', 'Other']
counts = [c.strip() for c in alg[14].split(',')[1:]]
want(protocols, [{'protocol': p, 'frames': c} for p, c in zip(names, counts)], 'ALG protocols')
want(doc['protocols'], {p: int(c) for p, c in zip(names, counts)}, 'ALG JSON protocols')
want(doc['station_count'], int(number(alg[6])), 'ALG JSON station count')
want(doc['sizes'], [{k: int(v) for k, v in row.items()} for row in sizes], 'ALG JSON sizes')
size_counts = alg[18].split(',')[1:]
want(sizes, [{'size_up_to': b, 'frames': c} for b, c in
             zip(['64', '128', '256', '512', '1024', '1514'], size_counts)], 'ALG sizes')
rows = [[f.strip() for f in l.split(',')] for l in alg[22:]]
want(len(stations), int(number(alg[6])), 'ALG stations')
for got, json_node, (n, mac, ip, multi, sent) in zip(stations, doc['stations'], rows):
    ip = '' if ip == '----' else '.'.join(str(int(p)) for p in ip.replace(' ', '').split('.'))
    expected = {'station': n, 'mac': mac, 'ip': ip, 'multiple_ip': 'true' if multi else 'false',
                'frames_sent': sent}
    want(got, expected, 'ALG station %s' % n)
    want(json_node, {'station': int(n), 'mac': mac, 'ip': ip or None, 'multiple_ip': bool(multi),
                     'frames_sent': int(sent)}, 'ALG JSON station %s' % n)

# The node list, names in UTF-8 with the comma and quotes kept.
node = [l.split('\t') for l in lines('NODE.INI') if not l.startswith('#')]
[rows] = tables('NODE.INI.csv')
doc = json.load(open('NODE.INI.json'))
want(len(rows), len(node), 'NODE.INI rows')
for got, json_node, (mac, ip, name) in zip(rows, doc['stations'], node):
    ip = '' if ip == '----' else ip
    want(got, {'mac': mac, 'ip': ip, 'name': name}, 'NODE.INI row %s' % mac)
    want(json_node, {'mac': mac, 'ip': ip or None, 'name': name}, 'NODE.INI JSON %s' % mac)
want(any(r['name'] == 'サーバ,"一"' for r in rows), True, 'the name with a comma and quotes')

# Several files: one array of the same objects.
want(json.load(open('all.json')),
     [json.load(open(n + '.json')) for n in ('08150630.FLG', '08150630.ALG', 'NODE.INI')],
     'three files in one array')
for line in bad[:10]:
    print('FAIL: ' + line)
sys.exit(1 if bad else 0)
PY

# Damaged and foreign files: one line with the file and the line, exit 1,
# nothing on standard output, even when good files came first.
head -c $(( $(wc -c < 08150630.ALG) - 30 )) 08150630.ALG > cut.ALG
sed '9s/.*/10, x, 1.0, 0\r/' 08150630.FLG > bad-second.FLG

printf 'ＴＯＲＭＡ for DOS/V  Ver0.54\r\nsomething else\r\n' | iconv -f UTF-8 -t CP932 > other.FLG
printf 'hello world\n' > notes.txt
printf '\x89PNG\r\n\x1a\n\0\0\0' > image.png
mkdir -p folder
# Empty and blank files are none of the analyser's files (its node list has a
# heading); a file of 64 MiB of line feeds is one too, found without keeping
# its lines.
: > empty.FLG
printf ' \r\n\r\n\t\n' > blank.ALG
head -c $(( 64 << 20 )) /dev/zero | tr '\0' '\n' > feeds.ALG
empty="empty: not a monitor data file, an analysis statistics file or a node list"
for case in "cut.ALG:line " "bad-second.FLG:line 9: " "other.FLG:line 2: " "notes.txt:line 1: " \
            "image.png:line 1: " "folder:not a regular file" "missing.FLG:No such file" \
            "empty.FLG:$empty" "blank.ALG:$empty" "feeds.ALG:$empty"; do
  file=${case%%:*}
  for args in "$file" "--json 08150630.FLG $file"; do
    # shellcheck disable=SC2086
    "$export_tool" $args > out.txt 2> err.txt
    check "$?" 1 "exit code of torma-export $args"
    check "$(wc -c < out.txt)" 0 "standard output of torma-export $args"
    check "$(wc -l < err.txt)" 1 "lines on standard error of torma-export $args"
    case "$(cat err.txt)" in
      "torma-export: $file: ${case#*:}"*) ;;
      *) echo "FAIL: torma-export $args: '$(cat err.txt)'"; fail=1 ;;
    esac
  done
done
# The 64 MiB of line feeds within a memory limit far below what keeping a
# line for each would take (not with AddressSanitizer, which needs its own
# address space).
if ! ldd "$export_tool" 2> /dev/null | grep -q 'lib[at]san'; then
  (ulimit -v $(( 256 << 10 )); exec "$export_tool" feeds.ALG) > /dev/null 2> err.txt
  check "$?" 1 "exit code of torma-export on 64 MiB of line feeds within 256 MiB"
  check "$(cat err.txt)" "torma-export: feeds.ALG: $empty" "message on 64 MiB of line feeds"
fi
# A measurement started before 1980 (a replay of a capture stamped 1970) is
# exported with its own date.
for file in 08150630.FLG 08150630.ALG; do
  sed '4s|, [0-9][0-9][0-9][0-9]/|, 1970/|' "$file" > "1970-$file"
  "$export_tool" --json "1970-$file" > 1970.json 2> err.txt
  check "$?" 0 "exit code of torma-export on $file started in 1970"
  check "$(cat err.txt)" "" "standard error of torma-export on $file started in 1970"
  check "$(grep -c '"1970-08-15T06:30:' 1970.json | sed 's/^[1-9][0-9]*$/some/')" some \
    "times of $file in 1970"
done
# A file name's control characters are escaped in the message, which stays
# one line.
"$export_tool" "$(printf 'no\ntorma-export: such.FLG')" > /dev/null 2> err.txt
check "$(cat err.txt)" 'torma-export: no\x0Atorma-export: such.FLG: No such file or directory' \
  "message about a name with a line feed"
"$export_tool" --xml 08150630.ALG > /dev/null 2>&1
check "$?" 255 "exit code of an unknown option"
"$export_tool" > /dev/null 2>&1
check "$?" 255 "exit code without a file"
# Tables a file doesn't hold, two kinds of table in one CSV, a table for JSON:
# one line that says so, exit 255, nothing on standard output.
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  "$export_tool" $args > out.txt 2> err.txt
  check "$?" 255 "exit code of torma-export $args"
  check "$(wc -c < out.txt)" 0 "standard output of torma-export $args"
  check "$(head -n 1 err.txt)" "torma-export: $message" "message of torma-export $args"
done <<'CASES'
--table seconds 08150630.ALG|08150630.ALG: an analysis statistics file has no table seconds (it has summary, protocols, sizes, stations)
--table sizes 08150630.FLG|08150630.FLG: a monitor data file has no table sizes (it has seconds)
--table summary NODE.INI|NODE.INI: a node list has no table summary (it has stations)
08150630.ALG NODE.INI|NODE.INI: the stations of a node list can't follow the stations of an analysis statistics file in one CSV table (--json holds both)
08150630.FLG 08150630.ALG|08150630.ALG: the stations of an analysis statistics file can't follow the seconds of a monitor data file in one CSV table (--json holds both)
--table bytes 08150630.ALG|no table bytes (summary, protocols, sizes, stations, seconds)
--table|--table needs a table name
--json --table stations 08150630.ALG|--table is for CSV; JSON holds every table
CASES
exit $fail
