#!/usr/bin/env python3
"""Works out, from a capture and the "HOSTS" and "NODE.INI" files beside it,
the station names that an analysis of the whole capture must give, and the
"NODE.INI" that the node list's F5 must write then.

Usage: expected_names.py CAPTURE DIR OUT_NODE_INI
  DIR holds HOSTS and NODE.INI (either may be missing). Prints one line per
  station of the table: its address column in the node list's name view
  (the name, else the IP address, else the MAC address); then, last, the
  number of stations the save writes.

The rules, written here from the file format alone: files are Shift-JIS
text, carriage returns dropped, Ctrl-Z ends the file; "#" or ";" starts a
comment; a line keeps at most 127 characters; tokens are split at spaces and
tabs. HOSTS names stations without a name by IP address, the first line
that lists an address wins; NODE.INI names the stations it lists after that,
over any earlier name; a name is cut to 18 bytes.
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'support'))
sys.path.insert(0, here)
from capture_file import read_capture, replay_seconds  # noqa: E402
from expected_alg import measure  # noqa: E402
from node_file_layout import saved_node_file  # noqa: E402
from sjis_text import config_lines  # noqa: E402


def is_separator(byte):
    return byte < 0x80 and not chr(byte).isalnum() and byte not in b' \t'


def parse_groups(token, count, base, limit):
    digits = b'0123456789abcdefABCDEF' if base == 16 else b'0123456789'
    pos = 0
    while pos < len(token) and token[pos] not in digits:
        pos += 1
    if pos == len(token):
        return None
    values = []
    for group in range(count):
        start = pos
        while pos < len(token) and token[pos] in digits:
            pos += 1
            if pos - start > 3:
                return None
        value = int(token[start:pos], base) if pos > start else 0
        if value > limit:
            return None
        values.append(value)
        if group < count - 1:
            if pos == len(token) or not is_separator(token[pos]):
                return None
            pos += 1
    return bytes(values)


def parse_mac(token):
    return parse_groups(token, 6, 16, 0xFF)


def parse_ip(token):
    return parse_groups(token, 4, 10, 255)


def apply_hosts(stations, directory):
    for tokens in config_lines(os.path.join(directory, 'HOSTS')):
        address = parse_ip(tokens[0])
        if address is None or len(tokens) < 2:
            continue
        for s in stations:
            if s['ip_count'] and s['ip'] == address and not s['name']:
                s['name'] = tokens[1][:18]


def apply_node_file(stations, directory):
    for tokens in config_lines(os.path.join(directory, 'NODE.INI')):
        address = parse_mac(tokens[0])
        match = [s for s in stations if s['mac'] == address]
        if address is None or not match or len(tokens) < 3:
            continue
        match[0]['name'] = tokens[2][:18]


def merge_node_file(stations, directory):
    known = [s['mac'] for s in stations]
    for tokens in config_lines(os.path.join(directory, 'NODE.INI')):
        if len(stations) >= 512:
            break
        address = parse_mac(tokens[0])
        if address is None or address in known:
            continue
        ip = parse_ip(tokens[1]) if len(tokens) > 1 else None
        stations.append({'mac': address, 'ip': ip, 'ip_count': 1 if ip else 0,
                         'name': tokens[2][:18] if len(tokens) > 2 else b''})


def earlier_node_file(directory):
    try:
        return open(os.path.join(directory, 'NODE.INI'), 'rb').read()
    except OSError:
        return None


def station_of(raw):
    """The station a raw line of NODE.INI names, read as the loader reads it."""
    stored = bytearray()
    for byte in raw:
        if byte in b'#;' or len(stored) == 127:
            break
        stored.append(byte)
    tokens = bytes(stored).replace(b'\t', b' ').split()
    address = parse_mac(tokens[0]) if tokens else None
    return tuple(address) if address is not None else None


def address_column(s):
    if s['name']:
        return ' ' + s['name'].decode('cp932', 'replace').ljust(20 - (
            len(s['name']) - len(s['name'].decode('cp932', 'replace')))) + '|'
    if s['ip_count']:
        return (' *' if s['ip_count'] > 1 else '  ') + '  %3u.%3u.%3u.%3u  |' % tuple(s['ip'])
    return '  ' + ':'.join('%02x' % b for b in s['mac']) + '  |'


def main():
    capture, directory, out = sys.argv[1:4]
    link, frames = read_capture(capture)
    seconds, _ = replay_seconds(frames)
    m = measure(frames, seconds)
    stations = [{'mac': mac, 'ip': ip, 'ip_count': count, 'name': b''}
                for mac, ip, count, _ in m.nodes]
    apply_hosts(stations, directory)
    apply_node_file(stations, directory)
    for s in stations:
        print(address_column(s))
    saved = [dict(s) for s in stations]
    merge_node_file(saved, directory)
    apply_hosts(saved, directory)
    table = []
    for s in saved:
        line = ':'.join('%02x' % b for b in s['mac']).encode()
        line += ('\t%u.%u.%u.%u' % tuple(s['ip'])).encode() if s['ip_count'] else b'\t----'
        table.append((tuple(s["mac"]), line + b'\t' + s['name']))
    open(out, 'wb').write(saved_node_file(earlier_node_file(directory), table, station_of))
    print(len(saved))


main()
