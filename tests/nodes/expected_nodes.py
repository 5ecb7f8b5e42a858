#!/usr/bin/env python3
"""Works out from a capture and the three name files alone what the node
list, the node filter list and the NODE.INI save show, and how many frames a
filtered capture holds. Lines are the text-dump lines of the screen (UTF-8,
80 cells wide); files are Shift-JIS bytes.

Usage:
  expected_nodes.py list DIR VIEW TOP OUT        rows 3-23 of the node list
  expected_nodes.py save DIR OUT                 NODE.INI after F5; prints N
  expected_nodes.py filter DIR SEEN VIEW CHOICE TOP CURSOR NODEINI OUT
                                                 rows 3-23 of the filter screen
  expected_nodes.py count DIR PROTOCOL MAC       frames a filtered capture takes
DIR holds node.pcap, VENDOR.INI, HOSTS and NODE.INI. SEEN is 1 when the table
holds the capture's stations, 0 when no measurement ran.
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from capture_file import read_capture  # noqa: E402
from node_file_layout import saved_node_file  # noqa: E402
from sjis_text import config_lines  # noqa: E402


def read_frames(path):
    return [data for _, data, _ in read_capture(path)[1]]


def classify(f):
    t = f[12] << 8 | f[13]
    if t < 0x600:
        if f[14:17] == b'\xaa\xaa\x03':
            t = f[20] << 8 | f[21]
        else:
            return {0xe0: 3, 0xff: 3, 0xf0: 5}.get(f[14], 6)
    return {0x0800: 1, 0x0806: 2, 0x809b: 4, 0x80f3: 4, 0x8137: 3, 0x8138: 3}.get(t, 7)


def parse_groups(token, count, base):
    digit = rb'[0-9A-Fa-f]' if base == 16 else rb'[0-9]'
    m = re.match(rb'[^0-9A-Fa-f]*' if base == 16 else rb'[^0-9]*', token)
    rest = token[m.end():]
    values = []
    for g in range(count):
        m = re.match(digit + rb'{0,3}', rest)
        text, rest = m.group(0), rest[m.end():]
        if re.match(digit, rest):
            return None
        value = int(text, base) if text else 0
        if value > 255:
            return None
        values.append(value)
        if g < count - 1:
            if not rest or rest[0] >= 0x80 or chr(rest[0]).isalnum():
                return None
            rest = rest[1:]
    return bytes(values)


class Station:
    def __init__(self, mac):
        self.mac, self.frames, self.ip, self.ip_count, self.name = mac, 0, None, 0, b''


def measured(directory):
    frames = read_frames(directory + '/node.pcap')
    table = {}
    for f in frames:
        src = f[6:12]
        if src not in table:
            if len(table) == 512:
                continue
            table[src] = Station(src)
        s = table[src]
        s.frames += 1
        if classify(f) == 1:
            t = f[12] << 8 | f[13]
            ip = f[26:30] if t >= 0x600 else f[34:38]
            if s.ip_count == 0:
                s.ip, s.ip_count = ip, 1
            elif ip != s.ip:
                s.ip_count += 1
    return list(table.values()), len(frames)


def apply_hosts(directory, stations):
    for tokens in config_lines(directory + '/HOSTS'):
        ip = parse_groups(tokens[0], 4, 10)
        if ip is None or len(tokens) < 2:
            continue
        for s in stations:
            if s.ip_count and s.ip == ip and not s.name:
                s.name = tokens[1][:18]


def apply_node_file(directory, stations):
    by_mac = {}
    for s in stations:
        by_mac.setdefault(s.mac, s)
    for tokens in config_lines(directory + '/NODE.INI'):
        mac = parse_groups(tokens[0], 6, 16)
        if mac in by_mac and len(tokens) >= 3:
            by_mac[mac].name = tokens[2][:18]


def merge(path, stations):
    known = {s.mac for s in stations}
    out = list(stations)
    for tokens in config_lines(path):
        if len(out) >= 512:
            break
        mac = parse_groups(tokens[0], 6, 16)
        if mac is None or mac in known:
            continue
        s = Station(mac)
        if len(tokens) >= 2:
            ip = parse_groups(tokens[1], 4, 10)
            if ip is not None:
                s.ip, s.ip_count = ip, 1
        if len(tokens) >= 3:
            s.name = tokens[2][:18]
        out.append(s)
    return out


def station_of(raw):
    """The station a raw line of NODE.INI names, read as the loader reads it."""
    stored = bytearray()
    for byte in raw:
        if byte in b'#;' or len(stored) == 127:
            break
        stored.append(byte)
    tokens = bytes(stored).replace(b'\t', b' ').split()
    mac = parse_groups(tokens[0], 6, 16) if tokens else None
    return tuple(mac) if mac is not None else None


SEPARATOR = rb'[\x00-\x08\x0a-\x1f\x21-\x2f\x3a-\x40\x5b-\x60\x7b-\x7f]'
HEX3 = rb'([0-9A-Fa-f]{0,3})'


def vendors(directory):
    """Prefix and name of each usable line: three groups, each followed by a
    separator, the third also by the end of the token."""
    table = []
    pattern = rb'[^0-9A-Fa-f]*' + HEX3 + SEPARATOR + HEX3 + SEPARATOR + HEX3 + \
        rb'(?:' + SEPARATOR + rb'|$)'
    for tokens in config_lines(directory + '/VENDOR.INI'):
        m = re.match(pattern, tokens[0])
        if m is None:
            continue
        values = [int(g, 16) if g else 0 for g in m.groups()]
        if max(values) > 255:
            continue
        table.append((bytes(values), tokens[1][:10] if len(tokens) > 1 else b''))
        if len(table) == 1000:
            break
    return table


def mac_form(s, view, vendor_table):
    name = next((n for p, n in vendor_table if p == s.mac[:3]), None)
    if name is not None and view != 0:
        return name.ljust(10) + b' ' + b':'.join(b'%02x' % b for b in s.mac[3:])
    return b' ' + b':'.join(b'%02x' % b for b in s.mac) + b' '


def ip_text(ip):
    return b'.'.join(b'%3d' % b for b in ip)


def row(i, s, view, total, vendor_table):
    text = b'%5d |' % (i + 1)
    if view == 3 and s.name:
        text += b' ' + s.name.ljust(20) + b'|'
    elif view >= 2 and s.ip_count:
        text += (b' *' if s.ip_count > 1 else b'  ') + b'  ' + ip_text(s.ip) + b'  |'
    else:
        text += b' ' + mac_form(s, view, vendor_table) + b' |'
    text += b' %10d |' % s.frames
    if total:
        text += b' %3d.%1d' % (s.frames * 100 // total, s.frames * 1000 // total % 10)
    return text


class Screen:
    """Text-dump lines as Shift-JIS cells (one byte a half-width cell)."""

    def __init__(self):
        self.rows = {r: bytearray(b' ' * 80) for r in range(1, 26)}

    def put(self, column, row, text):
        self.rows[row][column - 1:column - 1 + len(text)] = text

    def lines(self, first, last):
        return ''.join(bytes(self.rows[r]).decode('cp932') + '\n' for r in range(first, last + 1))


def sjis(text):
    return text.encode('cp932')


def cmd_list(directory, view, top, out):
    stations, total = measured(directory)
    apply_hosts(directory, stations)
    apply_node_file(directory, stations)
    vt = vendors(directory)
    screen = Screen()
    screen.put(5, 3, sjis('  No. |  送信元 ﾉｰﾄﾞｱﾄﾞﾚｽ   | 送信ﾌﾚｰﾑ数 |割合[%]'))
    for r in range(min(len(stations), 20)):
        i = top + r
        screen.put(5, 4 + r, row(i, stations[i], view, total, vt))
    open(out, 'w', encoding='utf-8').write(screen.lines(3, 23))


def cmd_save(directory, out):
    stations, _ = measured(directory)
    apply_hosts(directory, stations)
    apply_node_file(directory, stations)
    stations = merge(directory + '/NODE.INI', stations)
    apply_hosts(directory, stations)
    table = []
    for s in stations:
        line = b':'.join(b'%02x' % b for b in s.mac)
        line += b'\t' + (b'.'.join(b'%d' % b for b in s.ip) if s.ip_count else b'----')
        table.append((tuple(s.mac), line + b'\t' + s.name))
    try:
        earlier = open(directory + '/NODE.INI', 'rb').read()
    except OSError:
        earlier = None
    open(out, 'wb').write(saved_node_file(earlier, table, station_of))
    print(len(stations))


PROTOCOL_LABELS = [' 全フレーム      ', ' IP のみ         ', ' ARP のみ        ', ' IPX のみ        ',
                   ' AppltTalk       ', ' NetBEUI         ', ' IEEE            ', ' Other           ']


def cmd_filter(directory, seen, view, choice, top, cursor, node_ini, out):
    stations = []
    if seen:
        stations, _ = measured(directory)
        apply_hosts(directory, stations)
        apply_node_file(directory, stations)
    stations = merge(node_ini, stations)
    vt = vendors(directory)
    screen = Screen()
    screen.put(8, 3, sjis(' このフィルタは、キャプチャするデータを選別するものです'))
    screen.put(8, 4, sjis(' カーソルキーで選択してください'))
    screen.put(6, 7, sjis('ﾌﾟﾛﾄｺﾙ･ﾌｨﾙﾀ設定'))
    screen.put(30, 7, sjis('ﾉｰﾄﾞ･ﾌｨﾙﾀ設定'))
    for i, label in enumerate(PROTOCOL_LABELS):
        screen.put(6, 8 + i, sjis(label))
    for r in range(min(len(stations), 15) + 1):
        item = top + r
        if item == 0:
            body = sjis('全ノード')
        else:
            s = stations[item - 1]
            body = s.name or (ip_text(s.ip) if s.ip_count else mac_form(s, view, vt))
        screen.put(30, 8 + r, (b' ' + body).ljust(21))
    open(out, 'w', encoding='utf-8').write(screen.lines(3, 23))


def cmd_count(directory, protocol, mac_text):
    node = bytes.fromhex(mac_text.replace(':', '')) if mac_text != '-' else None
    n = 0
    for f in read_frames(directory + '/node.pcap'):
        if protocol and classify(f) != protocol:
            continue
        if node is not None and f[6:12] != node and f[0:6] != node:
            continue
        n += 1
    print(n)


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == 'list':
        cmd_list(args[0], int(args[1]), int(args[2]), args[3])
    elif cmd == 'save':
        cmd_save(args[0], args[1])
    elif cmd == 'filter':
        cmd_filter(args[0], int(args[1]), int(args[2]), int(args[3]), int(args[4]), int(args[5]),
                   args[6], args[7])
    elif cmd == 'count':
        cmd_count(args[0], int(args[1]), args[2])


if __name__ == '__main__':
    main()
