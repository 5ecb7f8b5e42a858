#!/usr/bin/env python3
"""Writes the inputs of the node screens test into DIR: node.pcap (a capture
of 28 stations), VENDOR.INI, HOSTS and NODE.INI (DOS text, Shift-JIS).

The capture opens with ten seconds in which only one station speaks (IPX to
broadcast, one frame a second), so a capture switched on during them has
missed nothing that an ARP, IP or station filter passes; it ends with the
same station three seconds after the last of the other frames, so the
per-second steps show every frame before it. Deterministic.

Usage: make_node_capture.py DIR
"""
import os
import random
import struct
import sys

BROADCAST = bytes.fromhex('ffffffffffff')
QUIET = bytes.fromhex('02000000 0fff'.replace(' ', ''))  # the lead-in station


def mac(text):
    return bytes.fromhex(text.replace(':', ''))


def ip(text):
    return bytes(int(p) for p in text.split('.'))


def ipv4(dst, src, src_ip, dst_ip, length):
    head = dst + src + b'\x08\x00' + b'\x45\x00' + struct.pack('>H', length - 14) + \
        b'\x00\x00\x40\x00\x40\x11\x00\x00' + src_ip + dst_ip
    return head + bytes(length - len(head))


def snap_ipv4(dst, src, src_ip, dst_ip, length):
    head = dst + src + struct.pack('>H', length - 14) + b'\xaa\xaa\x03\x00\x00\x00\x08\x00' + \
        b'\x45\x00' + struct.pack('>H', length - 22) + b'\x00\x00\x40\x00\x40\x11\x00\x00' + \
        src_ip + dst_ip
    return head + bytes(length - len(head))


def arp(src, src_ip, target_ip):
    head = BROADCAST + src + b'\x08\x06' + b'\x00\x01\x08\x00\x06\x04\x00\x01' + src + src_ip + \
        bytes(6) + target_ip
    return head + bytes(60 - len(head))


def ipx(dst, src, length):
    head = dst + src + b'\x81\x37' + b'\xff\xff' + struct.pack('>H', length - 14)
    return head + bytes(length - len(head))


def netbeui(dst, src, length):
    head = dst + src + struct.pack('>H', length - 14) + b'\xf0\xf0\x03'
    return head + bytes(length - len(head))


def main():
    out = sys.argv[1]
    rng = random.Random(7001)
    gateway = mac('00:00:0c:00:00:01')
    server = mac('08:00:20:aa:bb:cc')
    printer = mac('00:80:87:01:02:03')
    snap_host = mac('00:00:0c:00:00:04')
    signs = mac('02:00:00:00:00:05')
    sales = mac('02:00:00:00:00:06')
    others = [mac('02:00:00:00:01:%02x' % i) for i in range(22)]

    # (kind, frame) lists per station; every station's frames, then shuffled
    # into the main part.
    main_frames = []
    for n in range(40):
        dst = server if n % 2 else others[n % 22]
        main_frames.append(ipv4(dst, gateway, ip('192.168.1.1'), ip('192.168.1.2'),
                                60 + 37 * n % 1400))
    for n in range(20):  # first 192.168.1.2, then every other frame from .99
        src_ip = ip('192.168.1.99') if n % 2 else ip('192.168.1.2')
        main_frames.append(ipv4(gateway, server, src_ip, ip('192.168.1.1'), 100 + 50 * n))
    for n in range(10):
        main_frames.append(arp(printer, ip('192.168.1.3'), ip('192.168.1.1')))
    for n in range(3):
        main_frames.append(arp(server, ip('192.168.1.2'), ip('192.168.1.1')))
    for n in range(6):
        main_frames.append(snap_ipv4(gateway, snap_host, ip('192.168.1.4'), ip('192.168.1.1'), 90))
    for n in range(5):
        main_frames.append(ipv4(server, signs, ip('192.168.1.5'), ip('192.168.1.2'), 64))
    for n in range(7):
        main_frames.append(ipv4(BROADCAST, sales, ip('192.168.1.6'), ip('192.168.1.255'), 300))
    for i, station in enumerate(others):
        for n in range(i % 7 + 1):
            kind = (i + n) % 3
            if kind == 0:
                main_frames.append(ipv4(gateway, station, ip('10.0.1.%d' % i), ip('192.168.1.1'),
                                        70 + n))
            elif kind == 1:
                main_frames.append(ipx(server, station, 120))
            else:
                main_frames.append(netbeui(BROADCAST, station, 80))
    # The first frames of the main part fix the stations' order in the table.
    head = main_frames[:1] + main_frames[40:41] + main_frames[60:61]
    rest = main_frames[1:40] + main_frames[41:60] + main_frames[61:]
    rng.shuffle(rest)
    main_frames = head + rest

    start = 1717243200  # 2024-06-01 12:00:00 UTC
    stamped = []
    for s in range(10):
        stamped.append((start + s, 0, ipx(BROADCAST, QUIET, 60)))
    step = 10000000 // len(main_frames)  # the main part over ten seconds
    for n, frame in enumerate(main_frames):
        micros = 10000000 + 500000 + n * step
        stamped.append((start + micros // 1000000, micros % 1000000, frame))
    last = stamped[-1][0]
    stamped.append((last + 3, 0, ipx(BROADCAST, QUIET, 60)))

    with open(os.path.join(out, 'node.pcap'), 'wb') as f:
        f.write(struct.pack('<IHHiIII', 0xa1b2c3d4, 2, 4, 0, 0, 65535, 1))
        for sec, usec, frame in stamped:
            f.write(struct.pack('<IIII', sec, usec, len(frame), len(frame)) + frame)

    def dos_text(name, text):
        with open(os.path.join(out, name), 'wb') as f:
            f.write(text.replace('\n', '\r\n').encode('cp932'))

    dos_text('VENDOR.INI',
             '# makers\n'
             '00:00:0C Cisco\n'
             '08-00-20 SunMicrosystems   ; cut to ten bytes\n'
             '00:80:87\n'
             '00:00:0C Duplicate\n')
    dos_text('HOSTS',
             '127.0.0.1 localhost\n'
             '192.168.1.1 gateway gw\n'
             '192.168.1.2 server\n'
             '192.168.1.6 営業部\n'
             '192.168.1.6 second-name\n')
    dos_text('NODE.INI',
             '#node list\n'
             '00:00:0c:00:00:01\t192.168.1.1\trouter\n'
             '02:00:00:00:00:05\t----\t%s%d\n'
             '08:00:20:aa:bb:cc\t----\n'
             '02:00:00:00:0e:01\t10.9.9.9\tnot-seen\n'
             '02:00:00:00:0e:02\t----\n')


if __name__ == '__main__':
    main()
