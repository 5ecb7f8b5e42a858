"""The NODE.INI a save writes, as the tests expect it: the heading, then the
comment lines that opened the earlier file (a heading of its own is not
repeated), then the table's station lines, each after the comment lines that
stood before its line in the earlier file, then those of the earlier station
lines that name no station of the table, each after its comment lines (a
repeated station line's comment lines stay though the line goes), then the
comment lines that closed the earlier file. Comment lines are those whose
first character past blanks is "#" or ";", and blank ones; any other line
that names no station is dropped.

saved_node_file(earlier, table, station_of) -> the bytes, CR LF:
  earlier: the earlier file's bytes, or None;
  table: (station, line) pairs, a line as bytes without its line break;
  station_of(raw): the station a raw line names, or None.
"""

HEADING = ['#ＴＯＲＭＡ用ノードリストファイル'.encode('cp932'), b'#']


def raw_lines(data):
    """The lines as the save reads them: up to Ctrl-Z, CR and NUL dropped."""
    pieces = data.split(b'\x1a')[0].split(b'\n')
    if pieces[-1] == b'':
        pieces.pop()
    return [p.replace(b'\r', b'').replace(b'\0', b'') for p in pieces]


def is_comment(raw):
    rest = raw.lstrip(b' \t')
    return rest == b'' or rest[:1] in (b'#', b';')


def saved_node_file(earlier, table, station_of):
    lines = raw_lines(earlier) if earlier is not None else []
    start = 2 if lines[:2] == HEADING else 0
    stations = {station for station, _ in table}
    top, blocks, owner, pending, seen = [], {}, {}, [], False
    for i in range(start, len(lines)):
        raw = lines[i]
        station = station_of(raw)
        if station is None:
            if is_comment(raw):
                pending.append(raw)
            continue
        if not seen:
            top, pending, seen = pending, [], True
        if station in stations and station not in owner:
            owner[station] = i
            blocks[station] = pending
        pending = []
    if not seen:
        top, pending = pending, []
    out = HEADING + top
    for station, line in table:
        out += blocks.get(station, []) + [line]
    pending, first = [], True
    for i in range(start, len(lines)):
        raw = lines[i]
        station = station_of(raw)
        if station is None:
            if is_comment(raw):
                pending.append(raw)
            continue
        if not first and not (station in stations and owner.get(station) == i):
            out += pending
        if station not in stations:
            out.append(raw)
        first, pending = False, []
    if seen:
        out += pending
    return b''.join(line + b'\r\n' for line in out)
