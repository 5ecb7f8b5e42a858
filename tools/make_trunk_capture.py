#!/usr/bin/env python3
"""Writes a VLAN trunk capture and, beside it, the same frames with their tags
taken off by this script's own rule, for checking --vlan strip.

Usage: make_trunk_capture.py TRUNK.pcap UNTAGGED.pcap [FRAMES]

The trunk carries 1000 frames a second (20000 unless FRAMES says otherwise),
from 06:30:10 UTC on 15 August 2024, in
turn: untagged IPv4, 802.1Q-tagged IPv4, 802.1ad over 802.1Q ARP, 9100-tagged
IPX, 802.1Q-tagged 802.3 LLC, 802.1Q-tagged frames of 1518 bytes (1514
without the tag), and frames whose tag is cut short by the frame's end (16
bytes: addresses, 8100 and the tag control, no type behind it), which are
left as they are. Prints the protocol line of the analysis file for the
trunk as it is and with the tags stripped: IP, ARP, IPX, AppleTalk, NetBEUI,
IEEE802.3, Other.
"""
import calendar
import struct
import sys

NS = 1000000000
TAG_TYPES = (0x8100, 0x88A8, 0x9100)


def mac(n):
    return b'\x02\x12' + struct.pack('>I', n)


def pad(head, length):
    return head + bytes((i * 5 + 1) & 0xFF for i in range(length - len(head)))


def tag(tpid, vid):
    return struct.pack('>HH', tpid, vid)


def ipv4_body(source_ip, length):
    return b'\x45\x00' + struct.pack('>H', length) + b'\x12\x34\x40\x00\x40\x11\x00\x00' + \
        source_ip + b'\x0a\x00\x00\xfe'


def frames(count):
    t0 = calendar.timegm((2024, 8, 15, 6, 30, 10, 0, 0, 0)) * NS
    dst = b'\xff' * 6
    out = []
    counts = {'ip': 0, 'arp': 0, 'ipx': 0, 'llc': 0, 'other': 0}
    kinds = ['plain-ip', 'q-ip', 'qinq-arp', '9100-ipx', 'q-llc', 'q-big', 'cut']
    for i in range(count):
        stamp = t0 + i * NS // 1000  # 1000 a second, 20 seconds
        kind = kinds[i % len(kinds)]
        src = mac(kinds.index(kind) + 1)
        if kind == 'plain-ip':
            data = pad(dst + src + b'\x08\x00' + ipv4_body(b'\x0a\x00\x00\x01', 46), 60)
            counts['ip'] += 1
        elif kind == 'q-ip':
            data = pad(dst + src + tag(0x8100, 10) + b'\x08\x00' +
                       ipv4_body(b'\x0a\x00\x00\x02', 100), 118)
        elif kind == 'qinq-arp':
            data = pad(dst + src + tag(0x88A8, 200) + tag(0x8100, 10) + b'\x08\x06', 68)
        elif kind == '9100-ipx':
            data = pad(dst + src + tag(0x9100, 30) + b'\x81\x37', 300)
        elif kind == 'q-llc':
            data = pad(dst + src + tag(0x8100, 10) + struct.pack('>H', 46) + b'\x42\x42\x03', 64)
        elif kind == 'q-big':
            data = pad(dst + src + tag(0x8100, 10) + b'\x08\x00' +
                       ipv4_body(b'\x0a\x00\x00\x06', 1500), 1518)
        else:
            data = dst + src + tag(0x8100, 10)
        out.append((stamp, data, len(data)))
    return out


def strip(data):
    """Tags off, stacked too; a tag without the type behind it leaves the
    frame whole."""
    at = 12
    while at + 2 <= len(data) and struct.unpack('>H', data[at:at + 2])[0] in TAG_TYPES:
        if at + 6 > len(data):
            return data
        at += 4
    return data[:12] + data[at:]


def pcap(frames):
    out = [struct.pack('<IHHiIII', 0xa1b2c3d4, 2, 4, 0, 0, 262144, 1)]
    for stamp, data, wire in frames:
        out.append(struct.pack('<IIII', stamp // NS, stamp % NS // 1000, len(data), wire))
        out.append(data)
    return b''.join(out)


def main():
    trunk = frames(int(sys.argv[3]) if len(sys.argv) > 3 else 20000)
    untagged = []
    for stamp, data, wire in trunk:
        inner = strip(data)
        untagged.append((stamp, inner, wire - (len(data) - len(inner))))
    open(sys.argv[1], 'wb').write(pcap(trunk))
    open(sys.argv[2], 'wb').write(pcap(untagged))
    n = len(trunk) // 7  # rounds of the seven kinds, and what is left
    rest = len(trunk) - 7 * n
    each = [n + (1 if k < rest else 0) for k in range(7)]
    plain_ip, q_ip, qinq_arp, ipx, llc, big, cut = each
    print('keep: %d, 0, 0, 0, 0, 0, %d' % (plain_ip, len(trunk) - plain_ip))
    print('strip: %d, %d, %d, 0, 0, %d, %d' % (plain_ip + q_ip + big, qinq_arp, ipx, llc, cut))


if __name__ == '__main__':
    main()
