#!/usr/bin/env python3
"""Writes a large synthetic Ethernet capture (pcap) for measuring analysis
runs: FRAMES frames from STATIONS stations at RATE frames per second (a
fraction for a quiet wire), a mix of IP, ARP, IPX (Ethernet II and 802.2),
AppleTalk (SNAP), NetBEUI, other 802.3 LLC and other EtherTypes, lengths 60
to 1514, or all LENGTH bytes long. Deterministic.

Usage: make_large_capture.py OUT.pcap [FRAMES [STATIONS [RATE [LENGTH]]]]

FRAMES defaults to 1048576, STATIONS to 300, RATE to 14000 and LENGTH to 0
(the mixed lengths). An output name that starts with '-' is refused, so that
a mistyped option never becomes a file.
"""
import random
import struct
import sys


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ('-h', '--help'):
        sys.stdout.write(__doc__.lstrip())
        return 0
    if len(sys.argv) < 2 or len(sys.argv) > 6:
        sys.stderr.write(__doc__.lstrip())
        return 2
    out_path = sys.argv[1]
    if out_path.startswith('-'):
        sys.stderr.write('make_large_capture.py: %s: not an output name (see --help)\n' % out_path)
        return 2
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 1048576
    stations = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    rate = float(sys.argv[4]) if len(sys.argv) > 4 else 14000
    fixed_length = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    rng = random.Random(20240601)
    macs = [bytes([0x00, 0x00, 0x0c, i >> 8 & 0xFF, i & 0xFF, rng.randrange(256)])
            for i in range(stations)]
    ips = [bytes([10, 1, i >> 8 & 0xFF, i & 0xFF]) for i in range(stations)]
    payload = bytes(rng.randrange(256) for _ in range(1600))

    def frame(kind, src, dst, length):
        if kind == 0:  # IPv4
            head = dst + src + b'\x08\x00' + b'\x45\x00' + struct.pack('>H', length - 14) + \
                b'\x00\x00\x40\x00\x40\x06\x00\x00' + ips[src_i] + ips[dst_i]
        elif kind == 1:  # ARP
            head = dst + src + b'\x08\x06' + b'\x00\x01\x08\x00\x06\x04\x00\x01'
        elif kind == 2:  # IPX, Ethernet II
            head = dst + src + b'\x81\x37' + b'\xff\xff'
        elif kind == 3:  # IPX, 802.2
            head = dst + src + struct.pack('>H', length - 14) + b'\xe0\xe0\x03'
        elif kind == 4:  # AppleTalk in SNAP
            head = dst + src + struct.pack('>H', length - 14) + \
                b'\xaa\xaa\x03\x08\x00\x07\x80\x9b'
        elif kind == 5:  # NetBEUI
            head = dst + src + struct.pack('>H', length - 14) + b'\xf0\xf0\x03'
        elif kind == 6:  # spanning tree LLC
            head = dst + src + struct.pack('>H', length - 14) + b'\x42\x42\x03'
        else:  # another EtherType
            head = dst + src + b'\x86\xdd'
        return head + payload[:length - len(head)]

    kinds = [0] * 70 + [1] * 6 + [2] * 5 + [3] * 4 + [4] * 3 + [5] * 4 + [6] * 3 + [7] * 5
    lengths = [60, 64, 90, 128, 200, 256, 400, 512, 800, 1024, 1200, 1514]
    with open(out_path, 'wb') as out:
        out.write(struct.pack('<IHHiIII', 0xa1b2c3d4, 2, 4, 0, 0, 65535, 1))
        start = 1717200000 * 1000000
        step = 1000000 / rate
        chunk = []
        for n in range(frames):
            src_i = rng.randrange(stations)
            dst_i = rng.randrange(stations)
            kind = kinds[rng.randrange(len(kinds))]
            length = fixed_length or lengths[rng.randrange(len(lengths))]
            data = frame(kind, macs[src_i], macs[dst_i], length)
            micros = start + int(n * step)
            chunk.append(struct.pack('<IIII', micros // 1000000, micros % 1000000,
                                     len(data), len(data)))
            chunk.append(data)
            if len(chunk) >= 20000:
                out.write(b''.join(chunk))
                chunk = []
        out.write(b''.join(chunk))
    return 0


sys.exit(main())
