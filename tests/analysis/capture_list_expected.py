#!/usr/bin/env python3
"""The capture list replay, worked out from the frames alone.

  capture_list_expected.py prepare WORK CAPTURES [tt]
      writes WORK/replay.pcap (a lead-in frame, then the frames of the sample
      captures and a few hand-made ones), WORK/NODE.INI and WORK/HOSTS, and
      WORK/plan.json; prints the key script that drives the run.
  capture_list_expected.py check WORK
      compares the text dumps that the run left with the rows, pages and
      dumps that the plan expects; prints every difference, exit 1 if any.

The capture is started by the measurement's F3 once the first second (the
lead-in frame's) has been stepped, three seconds before the next frame, so the list holds every frame after it. Time
base ticks are 1/1024 s of the capture's time from the lead-in frame on.

Each frame is delivered as the packet driver does it: its length is the wire
length (at most 65535), its bytes the captured ones and zeros up to that
length, copied into a receive buffer that is never cleared (1600 bytes, a
second one for longer frames); the capture slot is the buffer's first 64
bytes. The list decodes only the bytes within the frame's length; a
two-byte field it doesn't hold whole reads as 0.
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from capture_file import read_capture  # noqa: E402
from sjis_text import dump_lines  # noqa: E402

SAMPLES = ['wikipedia.pcap', 'snap-tcp.pcap', 'snap-arp.pcap', 'llc.pcap', 'ipx.pcap',
           '802.1D_spanning_tree.pcap', 'LLDP_and_CDP.pcap', 'mpls-in-vlan.pcap',
           'aarp-heapoverflow-1.pcap', 'ipv6_jumbogram_1.pcap']
LEAD_IN_SOURCE = bytes.fromhex('020000000099')
START_US = 1700000000 * 1000000

NODE_INI = [('00:30:48:bd:3e:c4', '----', 'ルータ'),
            ('00-03-47-1b-c1-a8', '10.0.0.9', 'ipx-server-name-18'),
            ('00:11:22:33:44:55', '----', 'snap'),
            ('aa:bb:cc:dd:ee:ff', '----', 'absent')]
HOSTS = [('141.142.220.50', 'wiki-host'), ('141.142.220.50', 'second-name')]

ETHER_NAMES = {0x0800: ' DoD IP     |', 0x0806: ' ARP        |', 0x8005: ' HP Probe   |',
               0x809B: ' AppleTalk  |', 0x80F3: 'AppleTalkARP|', 0x8137: 'IPX(0x8137) |',
               0x8138: 'IPX(0x8138) |'}
SNAP_NAMES = {0x0800: 'SNAP DoD IP |', 0x0806: 'SNAP ARP    |', 0x8005: 'S HP Probe  |',
              0x809B: 'S AppleTalk |', 0x80F3: 'S AppleTkARP|', 0x8137: 'S IPX(8137) |',
              0x8138: 'S IPX(8138) |'}
SAP_NAMES = {0xE0: 'IE802.2 IPX |', 0xF0: 'IE NetBEUI  |', 0xFF: 'IE802.3 IPX |'}


def read_pcap(path):
    """(stamp in microseconds, bytes kept, length on the wire) of each frame."""
    return [(ns // 1000, data, wire) for ns, data, wire in read_capture(path)[1]]


def write_pcap(path, frames):
    with open(path, 'wb') as out:
        out.write(struct.pack('<IHHiIII', 0xa1b2c3d4, 2, 4, 0, 0, 262144, 1))
        for us, data, wirelen in frames:
            out.write(struct.pack('<IIII', us // 1000000, us % 1000000, len(data), wirelen))
            out.write(data)


def hand_made():
    to, frm = bytes.fromhex('ffffffffffff'), bytes.fromhex('0800090a0b0c')
    llc = lambda rest: to + frm + bytes.fromhex('0030') + bytes.fromhex(rest)
    frames = [to + frm + bytes.fromhex(t) for t in ('8005', '809b', '8137', '8138', '0600')]
    frames += [llc('aaaa03000000' + t) for t in ('8005', '809b', '80f3', '8137', '8138', 'abcd')]
    frames += [llc('aaaa04'), llc('424203')]
    return [f + bytes(60 - len(f)) for f in frames]


def prepare(work, captures, tt):
    frames = [(START_US, bytes(6 * [0xff]) + LEAD_IN_SOURCE + b'\x90\x00' + bytes(46), 60)]
    t = START_US + 4000000
    for name in SAMPLES:
        path = os.path.join(captures, name)
        if not os.path.exists(path):
            continue
        sample = read_pcap(path)
        for us, data, wirelen in sample:
            frames.append((t + us - sample[0][0], data, wirelen))
        t = frames[-1][0] + 1500000
    for data in hand_made():
        frames.append((t, data, len(data)))
        t += 977  # one tick
    write_pcap(os.path.join(work, 'replay.pcap'), frames)
    with open(os.path.join(work, 'NODE.INI'), 'wb') as f:
        f.write(b'# stations\r\n')
        for mac, ip, name in NODE_INI:
            f.write(('%s\t%s\t%s\r\n' % (mac, ip, name)).encode('cp932'))
    with open(os.path.join(work, 'HOSTS'), 'wb') as f:
        for ip, name in HOSTS:
            f.write(('%s %s alias\r\n' % (ip, name)).encode('cp932'))

    n = len(frames) - 1
    rows = min(n, 20)
    # The lead-in frame opens the first second; once that second's step is
    # done it has surely been counted, and F3 comes seconds of capture time
    # before the frames of interest, however the threads are scheduled.
    keys = ['F2', 'F1', 'wait:1', 'F3', 'eof', 'F1', 'F3']
    shots = []  # (file, kind, view, top)
    top = 0

    def shot(kind, view):
        name = 'shot%03d.txt' % len(shots)
        keys.append('text:' + os.path.join(work, name))
        shots.append((name, kind, view, top))

    def move(key):
        nonlocal top
        keys.append(key)
        if key == 'PgDn':
            top = min(top + 20, n - rows)
        elif key == 'PgUp':
            top = max(top - 20, 0)
        elif key == 'Down':
            top = min(top + 1, n - rows)
        elif key == 'Up':
            top = max(top - 1, 0)

    pages = (n - rows + 19) // 20 + 1
    for view_key, view in (('', 1), ('F2', 2), ('F3', 3)):
        if view_key:
            keys.append(view_key)
        shot('list', view)
        for _ in range(pages - 1):
            move('PgDn')
            shot('list', view)
        move('Down')
        move('Up')
        shot('list', view)
        for _ in range(pages):
            move('PgUp')
    keys.append('F1')  # from the names back to view 1
    shot('list', 1)
    keys.append('F1')
    move('Down')
    move('Down')
    move('Down')
    shot('list', 0)
    keys.append('Enter')
    if tt:
        shot('dump', 0)
        keys.append('F8')  # closes the dump, no byte left for the list
    shot('list', 0)
    keys += ['F8', 'F8', 'F8']
    json.dump({'frames': n, 'shots': shots, 'tt': tt}, open(os.path.join(work, 'plan.json'), 'w'))
    print(' '.join(keys))


def deliver(work):
    """The lead-in and the captured frames as the list holds them: slot
    bytes, length, interval in ticks; and the station table's names."""
    frames = read_pcap(os.path.join(work, 'replay.pcap'))
    buffers = {False: bytearray(1600), True: bytearray(65535)}
    start = frames[0][0]
    captured, previous_ticks = [], 0
    stations, order = {}, []
    for i, (us, data, wirelen) in enumerate(frames):
        length = min(wirelen, 65535)
        buf = buffers[length > 1600]
        copied = min(len(data), length)
        buf[:copied] = data[:copied]
        buf[copied:length] = bytes(length - copied)
        t = buf[12] << 8 | buf[13]
        ip_src = None
        if t >= 0x600 and t == 0x0800:
            ip_src = bytes(buf[26:30])
        elif t < 0x600 and buf[14:17] == b'\xaa\xaa\x03' and buf[20:22] == b'\x08\x00':
            ip_src = bytes(buf[34:38])
        src = bytes(buf[6:12])
        if src not in stations and len(order) < 512:
            stations[src] = {'ip': None, 'name': ''}
            order.append(src)
        if src in stations and ip_src is not None and stations[src]['ip'] is None:
            stations[src]['ip'] = ip_src
        if i == 0:
            continue
        ticks = (us - start) * 1024 // 1000000
        captured.append((bytes(buf[:64]), length, ticks - previous_ticks))
        previous_ticks = ticks
    for ip, name in HOSTS:
        address = bytes(int(x) for x in ip.split('.'))
        for src in order:
            if stations[src]['ip'] == address and not stations[src]['name']:
                stations[src]['name'] = name
    for mac, _, name in NODE_INI:
        address = bytes(int(x, 16) for x in mac.replace('-', ':').split(':'))
        if address in stations:
            stations[address]['name'] = name
    return captured, stations


def held_byte(slot, held, at):
    return slot[at] if at < held else 0


def held_word(slot, held, at):
    return slot[at] << 8 | slot[at + 1] if at + 2 <= held else 0


def protocol_name(slot, held):
    t = held_word(slot, held, 12)
    if t >= 0x600:
        return ETHER_NAMES.get(t, ' 0x%04x     |' % t)
    if [held_byte(slot, held, i) for i in (14, 15, 16)] == [0xAA, 0xAA, 0x03]:
        s = held_word(slot, held, 20)
        return SNAP_NAMES.get(s, 'SNAP 0x%04x |' % s)
    return SAP_NAMES.get(held_byte(slot, held, 14), ' IEEE802.3  |')


def mac_column(slot, held, side):
    at = 6 if side == 0 else 0
    return ' ' + ':'.join('%02x' % held_byte(slot, held, at + i) for i in range(6)) + '  '


def ip_column(slot, held, side):
    t = held_word(slot, held, 12)
    snap = [held_byte(slot, held, i) for i in (14, 15, 16)] == [0xAA, 0xAA, 0x03]
    if t == 0x0800:
        at = 26
    elif t < 0x600 and snap and held_word(slot, held, 20) == 0x0800:
        at = 34
    else:
        return mac_column(slot, held, side)
    at += 4 * side
    if at + 4 > held:
        return mac_column(slot, held, side)
    return '   ' + '.'.join('%3d' % b for b in slot[at:at + 4]) + '  '


def station_column(slot, held, side, view, stations):
    if view == 3:
        at = 6 if side == 0 else 0
        address = bytes(held_byte(slot, held, at + i) for i in range(6))
        name = stations.get(address, {}).get('name', '')
        if name:
            width = len(name.encode('cp932'))
            return ' ' + name + ' ' * (19 - width)
    if view in (2, 3):
        return ip_column(slot, held, side)
    return mac_column(slot, held, side)


def row(index, frame, view, stations):
    slot, length, ticks = frame
    held = min(length, 64)
    ms = min(ticks * 1000 // 1024, 99999)
    text = '%5d |%3d.%03d |%5d |' % (index + 1, ms // 1000, ms % 1000, min(length, 9999))
    text += protocol_name(slot, held)
    text += station_column(slot, held, 0, view, stations) + '|'
    text += station_column(slot, held, 1, view, stations)
    return text


def check(work):
    plan = json.load(open(os.path.join(work, 'plan.json')))
    captured, stations = deliver(work)
    failures = 0

    def fail(message):
        nonlocal failures
        failures += 1
        if failures <= 20:
            print('FAIL: ' + message)

    if plan['frames'] != len(captured):
        fail('plan of %d frames, replay of %d' % (plan['frames'], len(captured)))
    rows = min(len(captured), 20)
    for name, kind, view, top in plan['shots']:
        path = os.path.join(work, name)
        if not os.path.exists(path):
            fail('%s: no text dump' % name)
            continue
        lines = dump_lines(path)
        if kind == 'list':
            for k in range(1, 21):
                line = lines[k + 2]
                want = row(top + k - 1, captured[top + k - 1], view, stations) if k <= rows else ''
                got = line[1:1 + len(want)] if want else line[1:78].strip()
                if got != want:
                    fail('%s (view %d, top %d) row %d:\n  got  %r\n  want %r' %
                         (name, view, top, k, got, want))
        else:
            slot = captured[top][0]
            want = ['  0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15', '-' * 49]
            want += [''.join(' %02x' % b for b in slot[16 * r:16 * r + 16]) for r in range(4)]
            if '内部ダンプ' not in lines[8]:
                fail('%s: no window title in %r' % (name, lines[8]))
            for r, text in enumerate(want):
                got = lines[9 + r][15:15 + len(text)]
                if got != text:
                    fail('%s row %d:\n  got  %r\n  want %r' % (name, 10 + r, got, text))
    # Every rule seen at least once: the run covers what it claims to.
    names = {protocol_name(f[0], min(f[1], 64)) for f in captured}
    for wanted in list(ETHER_NAMES.values()) + list(SAP_NAMES.values()) + [
            'SNAP DoD IP |', 'SNAP ARP    |', 'S IPX(8137) |', ' IEEE802.3  |']:
        if wanted not in names:
            fail('no frame named %r in the replay' % wanted)
    if failures > 20:
        print('... %d failures in all' % failures)
    return 1 if failures else 0


if __name__ == '__main__':
    if sys.argv[1] == 'prepare':
        prepare(sys.argv[2], sys.argv[3], len(sys.argv) > 4 and sys.argv[4] == 'tt')
    else:
        sys.exit(check(sys.argv[2]))
