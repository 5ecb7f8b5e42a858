#!/usr/bin/env python3
"""Writes the capture the capture-list replays page through: the frames of
the sample captures one after another, 1.5 s apart, then hand-made frames of
every EtherType, SNAP and DSAP name the list gives, one tick (1/1024 s)
apart. Deterministic.

Usage: make_list_capture.py OUT.pcap [CAPTURES_DIR]
CAPTURES_DIR is tests/captures unless given; a sample missing there is left
out.
"""
import os
import struct
import sys

SAMPLES = ['wikipedia.pcap', 'snap-tcp.pcap', 'snap-arp.pcap', 'llc.pcap', 'ipx.pcap',
           '802.1D_spanning_tree.pcap', 'LLDP_and_CDP.pcap', 'mpls-in-vlan.pcap',
           'aarp-heapoverflow-1.pcap', 'ipv6_jumbogram_1.pcap']
START_US = 1700000004 * 1000000


def read_pcap(path):
    """(stamp in microseconds, bytes kept, length on the wire) of each frame
    of a little-endian microsecond pcap."""
    data = open(path, 'rb').read()
    frames, offset = [], 24
    while offset + 16 <= len(data):
        seconds, micros, kept, wire = struct.unpack('<IIII', data[offset:offset + 16])
        frames.append((seconds * 1000000 + micros, data[offset + 16:offset + 16 + kept], wire))
        offset += 16 + kept
    return frames


def hand_made():
    to, frm = bytes.fromhex('ffffffffffff'), bytes.fromhex('0800090a0b0c')

    def llc(rest):
        return to + frm + bytes.fromhex('0030') + bytes.fromhex(rest)

    frames = [to + frm + bytes.fromhex(t) for t in ('8005', '809b', '8137', '8138', '0600')]
    frames += [llc('aaaa03000000' + t) for t in ('8005', '809b', '80f3', '8137', '8138', 'abcd')]
    frames += [llc('aaaa04'), llc('424203')]
    return [f + bytes(60 - len(f)) for f in frames]


def main():
    out = sys.argv[1]
    captures = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'captures')
    frames = []
    t = START_US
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
        t += 977
    with open(out, 'wb') as f:
        f.write(struct.pack('<IHHiIII', 0xa1b2c3d4, 2, 4, 0, 0, 262144, 1))
        for us, data, wirelen in frames:
            f.write(struct.pack('<IIII', us // 1000000, us % 1000000, len(data), wirelen))
            f.write(data)


if __name__ == '__main__':
    main()
