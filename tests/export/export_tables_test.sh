#!/usr/bin/env bash
# Every table torma-export writes as CSV, loaded as the tools people load them
# with: pandas.read_csv and sqlite3's .import. Each must come back as one table
# with the header's columns and exactly the rows of that table (no summary rows
# among the stations), numbers as numbers, and the same records as the JSON of
# the same file under the same names. The files come from replays of a trunk
# capture and of 100,000 frames a second, so a figure past 16 bits is there.
set -u
. "$TORMA_SOURCE_DIR/tests/support/program_checks.sh"
export TZ=UTC
export_tool="$TORMA_BUILD_DIR/torma-export"
command -v sqlite3 > /dev/null || { echo "no sqlite3"; exit 77; }
# Debian's pandas belongs to Debian's python3, which need not be the first on
# the path.
pandas_python=""
for python in python3 /usr/bin/python3; do
  if "$python" -c 'import pandas' > /dev/null 2>&1; then
    pandas_python=$python
    break
  fi
done
[ -n "$pandas_python" ] || { echo "no python3 with pandas"; exit 77; }
cd "$scratch" || exit 1

python3 "$TORMA_SOURCE_DIR/tools/make_trunk_capture.py" trunk.pcap untagged.pcap > /dev/null
python3 "$TORMA_SOURCE_DIR/tools/make_large_capture.py" fast.pcap 200001 20 100000 60
printf '10.0.0.1 サーバ,"一"\r\n10.0.0.2 plain\r\n' | iconv -f UTF-8 -t CP932 > HOSTS
mkdir fast
timeout 120 "$TORMA" -r untagged.pcap --speed lockstep --display none \
  --keys "F2 F1 eof F1 F5 Enter F4 F5 Enter F8 F8 F8" > /dev/null 2>&1
check "$?" 0 "exit code of the analysis replay"
(cd fast && timeout 120 "$TORMA" -r ../fast.pcap --speed lockstep --display none \
  --keys "F1 F1 eof F1 F5 Enter F8 F8" > /dev/null 2>&1)
check "$?" 0 "exit code of the monitor replay"
flg=$(cd fast && ls ./*.FLG | sed 's|^\./||')

# file, table, the rows it must hold
tables=(
  "08150630.ALG summary 1"
  "08150630.ALG protocols 7"
  "08150630.ALG sizes 6"
  "08150630.ALG stations 7"
  "fast/$flg seconds 3"
  "NODE.INI stations 7"
)
for entry in "${tables[@]}"; do
  read -r file table rows <<< "$entry"
  out="$(basename "$file")-$table"
  "$export_tool" --table "$table" "$file" > "$out.csv"
  check "$?" 0 "exit code of torma-export --table $table $file"
  "$export_tool" --json "$file" > "$out.json"
  check "$?" 0 "exit code of torma-export --json $file"

  # sqlite3 makes the table from the header line and loads every other line
  # as a row of it.
  got=$(sqlite3 :memory: ".import --csv $out.csv t" "SELECT count(*) FROM t;" 2>&1)
  check "$got" "$rows" "rows of $file's $table in sqlite3"
  got=$(sqlite3 :memory: ".import --csv $out.csv t" \
          "SELECT group_concat(name, ',') FROM pragma_table_info('t');" 2>&1)
  check "$got" "$(head -n 1 "$out.csv")" "columns of $file's $table in sqlite3"

  "$pandas_python" - "$out.csv" "$out.json" "$table" "$rows" <<'PY' || fail=1
import json, sys
import pandas

csv_name, json_name, table, rows = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
bad = []
frame = pandas.read_csv(csv_name, dtype={'ip': str, 'name': str}, keep_default_na=False)
if len(frame) != rows:
    bad.append('%s: %d rows, want %d' % (csv_name, len(frame), rows))
header = open(csv_name, encoding='utf-8').readline().rstrip('\n').split(',')
if list(frame.columns) != header:
    bad.append('%s: columns %r, want %r' % (csv_name, list(frame.columns), header))
for column in ('frames', 'frames_sent', 'station', 'second', 'errors', 'total_frames',
               'peak_frames', 'station_count', 'size_up_to', 'seconds'):
    if column in frame.columns and frame[column].dtype.kind not in 'iu':
        bad.append('%s: column %s read as %s' % (csv_name, column, frame[column].dtype))

# The JSON of the same file holds the table under the same name, with the
# same field names; the summary's fields stand in the file's object.
doc = json.load(open(json_name))
if table == 'summary':
    records = [{k: doc[k] for k in header}]
elif table == 'protocols':
    records = [{'protocol': k, 'frames': v} for k, v in doc['protocols'].items()]
else:
    records = doc[table]
csv_records = frame.to_dict('records')
def plain(value):
    if value is None:
        return ''
    if isinstance(value, bool):
        return 'true' if value else 'false'
    return str(value)
want = [{k: plain(v) for k, v in r.items()} for r in records]
got = [{k: plain(v) for k, v in r.items()} for r in csv_records]
if got != want:
    bad.append('%s: records %r, the JSON %r' % (csv_name, got[:2], want[:2]))
if table == 'seconds' and max(frame['frames']) != 100000:
    bad.append('%s: busiest second %d frames, want 100000' % (csv_name, max(frame['frames'])))
if table == 'stations' and 'name' in frame.columns and 'サーバ,"一"' not in list(frame['name']):
    bad.append('%s: the name with a comma and quotes is not read back' % csv_name)
for line in bad:
    print('FAIL: ' + line)
sys.exit(1 if bad else 0)
PY
done
exit $fail
