#!/usr/bin/env python3
"""Writes small synthetic Ethernet captures (pcap and pcapng) for the edge
cases of replay and accounting, deterministic, into a folder.

Usage: make_edge_captures.py OUT_DIR
(or imported, for its frame builders and captures)

Replayable captures (every frame stamped, Ethernet link type):
  gap.pcap             three busy seconds, 200 silent ones, a last burst:
                       empty graph lines, the 181-line wrap
  gap-tail.pcap        the frames of gap.pcap after its silence: what a
                       measurement started again in the silence plays
  seconds-ns.pcap      big-endian, nanosecond stamps on, just before and
                       just after whole seconds
  seconds-us.pcapng    microsecond stamps, first frame off a whole second
  seconds-ms.pcapng    if_tsresol of milliseconds
  sizes.pcapng         every size bound, jumbo frames, frames longer than
                       65535 bytes and frames the capture did not keep whole,
                       a utilisation above 3276.7 %
  llc.pcap             EtherType / 802.3 length bounds, every DSAP case,
                       SNAP with and without OUI 0
  stations.pcap        700 stations (more than the table holds), IP learning
                       from alternating sources, an out-of-order stamp
  long.pcap            400 seconds of traffic that changes every second
  graph.pcap           250 seconds whose frames and utilisation cross every
                       bound of the graphs' zoom levels
  bursts.pcap          two bursts of 700 frames after long silences, so that
                       a capture started in the first silence stands still
                       in the second
  names.pcap           twelve stations for naming from HOSTS and NODE.INI: two
                       share an IP address, one sends from two, two send no IP
  busy-second.pcap     70000 frames in one second: more than 16 bits hold
  hour.pcap            one frame a second for an hour and a second
  subsecond.pcap       five frames within 0.4 s: one second, the whole capture
  last-before.pcap     the last frame 1 ns before the third whole second
                       (nanosecond stamps): three seconds
  last-after.pcap      the last frame 1 us after the third whole second
                       (big-endian, microsecond stamps): four seconds
  newyear.pcap         starts at 23:59:58.6 on 31 December 2023 in Tokyo
                       (UTC+9) and runs into 2024
  leapday.pcap         29 February 2040 (past 2038)
  truncated.pcap       the last record cut short
  truncated-header.pcap the last record header cut short
  mixed-link.pcapng    a second interface of another link type after some
                       Ethernet frames: a damage libpcap reports there
Captures the file source must refuse:
  raw-ip.pcap          link type raw IP
  sll.pcapng           link type Linux cooked
  bad-magic.pcap       not a capture
  short.pcap           10 bytes
  empty.pcap           0 bytes
Valid but without a frame:
  header-only.pcap     a pcap file header alone
"""
import calendar
import os
import struct
import sys

NS = 1000000000


def whole(year, month, day, hour, minute, second, utc_offset_hours=0):
    """Epoch nanoseconds of a local time at a fixed offset from UTC."""
    epoch = calendar.timegm((year, month, day, hour, minute, second, 0, 0, 0))
    return (epoch - utc_offset_hours * 3600) * NS


# Frames -------------------------------------------------------------------

PATTERN = bytes((i * 7 + 3) & 0xFF for i in range(70000))


def mac(n, prefix=b'\x02\x10'):
    return prefix + struct.pack('>I', n)


BROADCAST = b'\xff' * 6


def pad(head, length):
    if length < len(head):
        return head[:length]
    return head + PATTERN[:length - len(head)]


def ether(dst, src, ethertype, length, body=b''):
    return pad(dst + src + struct.pack('>H', ethertype) + body, length)


def ipv4(dst, src, source_ip, length, dest_ip=b'\x0a\x00\x00\x01'):
    body = b'\x45\x00' + struct.pack('>H', max(0, length - 14)) + \
        b'\x12\x34\x40\x00\x40\x11\x00\x00' + source_ip + dest_ip
    return ether(dst, src, 0x0800, length, body)


def llc(dst, src, length, dsap, ssap=None, control=0x03, length_field=None):
    ssap = dsap if ssap is None else ssap
    field = length - 14 if length_field is None else length_field
    return pad(dst + src + struct.pack('>H', field) + bytes([dsap, ssap, control]), length)


def snap(dst, src, length, oui, ethertype, body=b''):
    head = dst + src + struct.pack('>H', length - 14) + b'\xaa\xaa\x03' + oui + \
        struct.pack('>H', ethertype) + body
    return pad(head, length)


def snap_ipv4(dst, src, source_ip, length, oui=b'\x00\x00\x00'):
    body = b'\x45\x00' + struct.pack('>H', length - 22) + b'\x12\x34\x40\x00\x40\x11\x00\x00' + \
        source_ip + b'\x0a\x00\x00\x01'
    return snap(dst, src, length, oui, 0x0800, body)


# Files --------------------------------------------------------------------
# A frame to write: (stamp in ns, bytes kept, length on the wire).


def frame(stamp, data, wire=None):
    return (stamp, data, len(data) if wire is None else wire)


def pcap_bytes(frames, nano=False, endian='<', link=1, snaplen=262144):
    out = [struct.pack(endian + 'IHHiIII', 0xa1b23c4d if nano else 0xa1b2c3d4, 2, 4, 0, 0, snaplen,
                       link)]
    for stamp, data, wire in frames:
        sub = stamp % NS if nano else stamp % NS // 1000
        out.append(struct.pack(endian + 'IIII', stamp // NS, sub, len(data), wire))
        out.append(data)
    return b''.join(out)


def block(kind, body):
    body += b'\0' * (-len(body) % 4)
    total = 12 + len(body)
    return struct.pack('<II', kind, total) + body + struct.pack('<I', total)


def pcapng_bytes(frames, tsresol=6, link=1):
    shb = block(0x0A0D0D0A, struct.pack('<IHHq', 0x1A2B3C4D, 1, 0, -1))
    options = b''
    if tsresol != 6:
        options = struct.pack('<HHB', 9, 1, tsresol) + b'\0\0\0' + struct.pack('<HH', 0, 0)
    idb = block(1, struct.pack('<HHI', link, 0, 0) + options)
    out = [shb, idb]
    unit = 10 ** (9 - tsresol)
    for stamp, data, wire in frames:
        ticks = stamp // unit
        out.append(block(6, struct.pack('<IIIII', 0, ticks >> 32, ticks & 0xFFFFFFFF, len(data),
                                        wire) + data))
    return b''.join(out)


# Captures -----------------------------------------------------------------


def gap_capture():
    t0 = whole(2023, 11, 14, 22, 13, 20)
    a, b, c = mac(1), mac(2), mac(3)
    frames = []
    for i in range(30):  # second 1: a mix of sizes
        frames.append(frame(t0 + i * 30000000, ipv4(b, a, b'\x0a\x01\x01\x01', 60 + i * 48)))
    for i in range(150):  # second 2: 150 small frames
        frames.append(frame(t0 + NS + i * 6000000, ether(BROADCAST, b, 0x0806, 60)))
    frames.append(frame(t0 + 2 * NS + 500000000, ipv4(a, c, b'\x0a\x01\x01\x03', 1514)))
    # 200 seconds without a frame; then one in second 204 and the last on a
    # whole second, which completes second 205.
    frames.append(frame(t0 + 203 * NS + 300000000, ipv4(a, b, b'\x0a\x01\x01\x02', 200)))
    frames.append(frame(t0 + 205 * NS, ipv4(a, b, b'\x0a\x01\x01\x02', 64)))
    return frames


def seconds_frames(t0):
    a, b = mac(0x11), mac(0x12)
    stamps = [0, NS // 2, NS - 1, NS, NS, NS + 1, 2 * NS - 1, 2 * NS, 3 * NS, 3 * NS + NS // 2,
              4 * NS]
    return [frame(t0 + s, ipv4(b, a if i % 2 else b, b'\x0a\x02\x00' + bytes([i]), 60 + i * 100))
            for i, s in enumerate(stamps)]


def seconds_us_frames():
    # First frame a quarter past a whole second: the capture's seconds count
    # from it, not from the clock's whole seconds.
    t0 = whole(2024, 3, 5, 8, 59, 59) + 250000000
    a = mac(0x21)
    offsets = [0, 999999000, NS, NS, 1999999000, 2 * NS, 2 * NS + 1000, 3 * NS]
    return [frame(t0 + o, ether(BROADCAST, a, 0x8137, 100 + i)) for i, o in enumerate(offsets)]


def seconds_ms_frames():
    t0 = whole(2024, 7, 3, 9, 5, 0)
    a = mac(0x31)
    offsets = [0, 999000000, NS, 1001000000, 2 * NS, 2500000000, 3 * NS]
    return [frame(t0 + o, ether(BROADCAST, a, 0x809B, 300 + i)) for i, o in enumerate(offsets)]


def sizes_capture():
    t0 = whole(2024, 5, 21, 9, 5, 30)
    a, b, c, d = mac(0x41), mac(0x42), mac(0x43), mac(0x44)
    frames = []
    lengths = [60, 64, 65, 128, 129, 256, 257, 512, 513, 1024, 1025, 1514, 1515, 1518, 1522, 1599,
               1600, 1601, 4000, 9000, 9018, 16384, 65535]
    t = t0
    for i, length in enumerate(lengths):
        src = (a, b)[i % 2]
        frames.append(frame(t, ipv4(c, src, b'\x0a\x04\x00' + bytes([i % 2 + 1]), length)))
        t += NS // 8
    # A short frame after the jumbo ones, then frames the capture cut short:
    # the bytes not kept read as zero.
    frames.append(frame(t, ether(BROADCAST, d, 0x0806, 60)))
    t += NS // 8
    frames.append(frame(t, ipv4(a, c, b'\x0a\x04\x00\x03', 1514)[:54], 1514))
    t += NS // 8
    frames.append(frame(t, ipv4(a, d, b'\x0a\x04\x00\x04', 1514)[:20], 1514))  # no IP source
    t += NS // 8
    frames.append(frame(t, llc(a, b, 200, 0xF0)[:14], 200))  # DSAP not kept: zero
    t += NS // 8
    frames.append(frame(t, ipv4(a, c, b'\x0a\x04\x00\x05', 9000)[:96], 9000))
    t += NS // 8
    # Longer than a driver can announce: counted as 65535 bytes.
    frames.append(frame(t, ipv4(a, c, b'\x0a\x04\x00\x03', 200)[:96], 70000))
    t += NS // 8
    frames.append(frame(t, ipv4(a, b, b'\x0a\x04\x00\x02', 1514)[:128], 262144))
    t += NS // 8
    # Many jumbo frames in one second: a utilisation far above 100 %; then
    # offloaded frames of 64 KiB, above what the 16-bit figure can tell.
    for i in range(400):
        frames.append(frame(t + i * 1000000, ipv4(c, d, b'\x0a\x04\x00\x04', 9000)[:64], 9000))
    for i in range(700):
        frames.append(frame(t0 + 6 * NS + i * 1000000, ipv4(c, d, b'\x0a\x04\x00\x04', 200)[:64],
                            65535))
    frames.append(frame(t0 + 7 * NS, ether(BROADCAST, a, 0x0806, 60)))
    return frames


def llc_capture():
    t0 = whole(2024, 2, 1, 12, 0, 0) + 123456789
    stations = [mac(0x100 + i) for i in range(8)]
    kinds = [
        # EtherType and 802.3 length bounds
        lambda d, s: ether(d, s, 0x0600, 80),
        lambda d, s: llc(d, s, 80, 0x42, length_field=0x05FF),
        lambda d, s: llc(d, s, 80, 0xAA, 0xAA, 0x03, length_field=0x05FF) + b'',
        lambda d, s: llc(d, s, 80, 0xE0, length_field=0),
        lambda d, s: llc(d, s, 80, 0xF0, length_field=0x05DC),
        # every DSAP case
        lambda d, s: llc(d, s, 90, 0xE0),
        lambda d, s: llc(d, s, 90, 0xFF),  # raw 802.3 IPX: FF FF
        lambda d, s: llc(d, s, 90, 0xF0, 0xF1),
        lambda d, s: llc(d, s, 90, 0xAA, 0xAA, 0x04),
        lambda d, s: llc(d, s, 90, 0xAA, 0xAB, 0x03),
        lambda d, s: llc(d, s, 90, 0xAB, 0xAA, 0x03),
        lambda d, s: llc(d, s, 90, 0x00),
        lambda d, s: llc(d, s, 90, 0x06),
        lambda d, s: llc(d, s, 90, 0x42),
        lambda d, s: llc(d, s, 90, 0xFE),
        lambda d, s: llc(d, s, 90, 0xE1),
        lambda d, s: llc(d, s, 90, 0xEF),
        lambda d, s: llc(d, s, 90, 0xF1),
        lambda d, s: llc(d, s, 90, 0x7F),
        lambda d, s: llc(d, s, 90, 0x80),
        # SNAP with OUI 0 and other OUIs
        lambda d, s: snap_ipv4(d, s, b'\xc0\xa8\x01\x07', 120),
        lambda d, s: snap(d, s, 100, b'\x00\x00\x00', 0x0806),
        lambda d, s: snap(d, s, 100, b'\x00\x00\x00', 0x809B),
        lambda d, s: snap(d, s, 100, b'\x00\x00\x00', 0x80F3),
        lambda d, s: snap(d, s, 100, b'\x00\x00\x00', 0x8137),
        lambda d, s: snap(d, s, 100, b'\x00\x00\x00', 0x8138),
        lambda d, s: snap(d, s, 100, b'\x00\x00\x00', 0x86DD),
        lambda d, s: snap(d, s, 100, b'\x00\x00\x00', 0x05FF),
        lambda d, s: snap(d, s, 100, b'\x08\x00\x07', 0x809B),
        lambda d, s: snap(d, s, 100, b'\x00\x00\x0c', 0x2000),
        lambda d, s: snap(d, s, 100, b'\x00\x00\xf8', 0x8137),
        lambda d, s: snap_ipv4(d, s, b'\xc0\xa8\x01\x08', 120, oui=b'\x00\x00\xf8'),
        # EtherTypes
        lambda d, s: ether(d, s, 0x0800, 80),
        lambda d, s: ether(d, s, 0x0806, 80),
        lambda d, s: ether(d, s, 0x809B, 80),
        lambda d, s: ether(d, s, 0x80F3, 80),
        lambda d, s: ether(d, s, 0x8137, 80),
        lambda d, s: ether(d, s, 0x8138, 80),
        lambda d, s: ether(d, s, 0x8100, 80),
        lambda d, s: ether(d, s, 0x86DD, 80),
        lambda d, s: ether(d, s, 0x0801, 80),
        lambda d, s: ether(d, s, 0x0807, 80),
        lambda d, s: ether(d, s, 0xFFFF, 80),
    ]
    frames = []
    t = t0
    for rep in range(3):
        for i, kind in enumerate(kinds):
            src = stations[(i + rep) % len(stations)]
            dst = stations[(i + rep + 3) % len(stations)]
            frames.append(frame(t, kind(dst, src)))
            t += 23000000
    return frames


def stations_capture():
    t0 = whole(2024, 8, 15, 6, 30, 0)
    frames = []
    t = t0
    ip = lambda n: b'\xac\x10' + struct.pack('>H', n)
    # Alternating sources: station k sends from A, B, A, B ... A first.
    for k in range(4):
        s = mac(0x200 + k)
        for i in range(5 + k):
            frames.append(frame(t, ipv4(BROADCAST, s, ip(k * 2 + i % 2), 100)))
            t += 2000000
    # ARP first, then IP from two addresses; SNAP IP from a third.
    s = mac(0x210)
    frames.append(frame(t, ether(BROADCAST, s, 0x0806, 60)))
    frames.append(frame(t + 1000, ipv4(BROADCAST, s, ip(0x100), 70)))
    frames.append(frame(t + 2000, ipv4(BROADCAST, s, ip(0x101), 70)))
    frames.append(frame(t + 3000, snap_ipv4(BROADCAST, s, ip(0x102), 70)))
    frames.append(frame(t + 4000, ipv4(BROADCAST, s, ip(0x100), 70)))
    # Sources that look like empty slots or differ in one byte only.
    for odd in (b'\0' * 6, b'\xff' * 6, b'\x00\x00\x00\x00\x00\x01', b'\x00\x00\x01\x00\x00\x00'):
        frames.append(frame(t + 5000, ipv4(BROADCAST, odd, ip(0x200), 64)))
        t += 3000
    t += NS // 4
    # 700 stations, each a few frames; from the 513th on, no entry.
    for round_ in range(3):
        for n in range(700):
            s = mac(0x10000 + n, prefix=b'\x00\x0c')
            data = ipv4(BROADCAST, s, ip(0x1000 + n + round_ * (n % 3 == 0)), 64 + n % 1400) \
                if n % 2 else ether(BROADCAST, s, 0x8137, 60 + n % 100)
            frames.append(frame(t, data))
            t += 1500000
    # A stamp earlier than the frame before (a merged capture): it plays at
    # once, in the second that is running.
    frames.append(frame(t - 3 * NS // 2, ipv4(BROADCAST, mac(0x200), ip(0), 100)))
    frames.append(frame(t + NS, ether(BROADCAST, mac(0x201), 0x0806, 60)))
    return frames


def long_capture():
    t0 = whole(2024, 10, 10, 10, 10, 10) + 500000000
    stations = [mac(0x300 + i) for i in range(20)]
    frames = []
    for k in range(400):
        count = (k * 37) % 230
        for i in range(count):
            length = 60 + (k * 13 + i * 101) % 1455
            src = stations[(k + i) % 20]
            data = ipv4(BROADCAST, src, b'\x0a\x05\x00' + bytes([(k + i) % 20]), length)
            # Kept to 64 bytes, as a capture with a short snap length.
            frames.append(frame(t0 + k * NS + i * (NS // (count + 1)), data[:64], length))
    frames.append(frame(t0 + 400 * NS, ether(BROADCAST, stations[0], 0x0806, 60)))
    return frames


def graph_capture():
    t0 = whole(2024, 6, 1, 13, 0, 0)
    stations = [mac(0x800 + i) for i in range(8)]
    counts = [1, 0, 2, 3, 50, 99, 100, 101, 150, 199, 200, 201, 399, 400, 401, 799, 800, 801, 1599,
              1600, 1601, 3199, 3200, 3201, 4000]
    jumbos = [0, 1, 2, 3, 5, 8, 12, 16, 19, 20, 21, 24, 30]
    small = ether(BROADCAST, stations[0], 0x0800, 60)
    big = ipv4(BROADCAST, stations[1], b'\x0a\x0a\x00\x01', 200)[:64]
    frames = []
    for k in range(250):
        # The bounds at the start and again in the last 50 seconds, which
        # stay on the screen after the wrap.
        table = k < 50 or k >= 200
        count = counts[k % len(counts)] if table else (k * 37) % 230
        jumbo = jumbos[k % len(jumbos)] if k < 120 or k >= 200 else 0
        total = count + jumbo
        for i in range(total):
            stamp = t0 + k * NS + i * (NS // (total + 1))
            frames.append(frame(stamp, big, 65535) if i < jumbo else frame(stamp, small))
    frames.append(frame(t0 + 250 * NS, small))
    return frames


def bursts_capture():
    t0 = whole(2024, 11, 11, 11, 11, 11)
    stations = [mac(0xA00 + i) for i in range(5)]
    frames = [frame(t0 + i * NS // 20, ipv4(BROADCAST, stations[i % 5], b'\x0a\x0b\x00\x01', 100))
              for i in range(10)]
    for start in (60, 90):
        for i in range(700):
            frames.append(frame(t0 + start * NS + i * 1000000,
                                ether(stations[i % 5], stations[(i + 1) % 5], 0x8137, 64 + i)))
    frames.append(frame(t0 + 91 * NS, ether(BROADCAST, stations[0], 0x0806, 60)))
    return frames


def names_capture():
    t0 = whole(2024, 12, 24, 18, 0, 0)
    ip = lambda last: b'\xc0\xa8\x05' + bytes([last])
    senders = [(mac(1, b'\x02\x20'), ip(1)), (mac(2, b'\x02\x20'), ip(2)),
               (mac(3, b'\x02\x20'), ip(3)), (mac(4, b'\x02\x20'), None),
               (mac(5, b'\x02\x20'), ip(5)), (mac(6, b'\x02\x20'), ip(6)),
               (mac(7, b'\x02\x20'), ip(5)), (b'\x0a\x0b\x0c\x0d\x0e\x0f', b'\x0a\x14\x1e\x28'),
               (b'\x00\x00\x0c\x12\x34\x56', b'\xc0\xa8\x01\x02'), (mac(10, b'\x02\x20'), ip(10)),
               (mac(11, b'\x02\x20'), ip(11)), (mac(12, b'\x02\x20'), None)]
    frames = []
    t = t0
    for round_ in range(3):
        for n, (src, source_ip) in enumerate(senders):
            if source_ip is None:
                data = ether(BROADCAST, src, 0x0806, 60)
            else:
                if n == 2 and round_ == 1:
                    source_ip = ip(33)  # a second address
                data = ipv4(BROADCAST, src, source_ip, 80 + n)
            frames.append(frame(t, data))
            t += 70000000
    return frames


def busy_second_capture():
    t0 = whole(2024, 1, 2, 3, 4, 5)
    small = ether(BROADCAST, mac(0xB01), 0x0800, 60)
    frames = [frame(t0 + i * 13000, small) for i in range(70000)]
    return frames + [frame(t0 + NS, small), frame(t0 + 2 * NS, small)]


def hour_capture():
    t0 = whole(2024, 9, 30, 23, 30, 0)
    a = mac(0x901)
    return [frame(t0 + k * NS, ether(BROADCAST, a, 0x0806, 60 + k % 1455)) for k in range(3602)]


def last_second_capture(offset):
    t0 = whole(2024, 5, 6, 7, 8, 9) + 250000000
    a, b = mac(0x301), mac(0x302)
    stamps = [t0, t0 + NS // 10, t0 + 3 * NS // 2, t0 + 3 * NS + offset]
    return [frame(s, ipv4(b, a, b'\x0a\x05\x00\x01', 200 + 50 * i)) for i, s in enumerate(stamps)]


def subsecond_capture():
    t0 = whole(2024, 5, 6, 8, 0, 0) + 700000000
    a = mac(0x311)
    return [frame(t0 + i * NS // 10, ether(BROADCAST, a, 0x0806, 60 + i)) for i in range(5)]


def newyear_capture():
    t0 = whole(2023, 12, 31, 23, 59, 58, utc_offset_hours=9) + 600000000
    a, b = mac(0x401), mac(0x402)
    return [frame(t0 + i * NS // 5, ipv4(b, a, b'\x0a\x06\x00\x01', 100 + i)) for i in range(26)]


def leapday_capture():
    t0 = whole(2040, 2, 29, 12, 34, 56)
    a = mac(0x501)
    return [frame(t0 + i * NS // 3, ipv4(BROADCAST, a, b'\x0a\x07\x00\x01', 500)) for i in range(10)]


def truncated_bytes(cut_header):
    t0 = whole(2024, 4, 1, 0, 0, 1)
    a = mac(0x601)
    frames = [frame(t0 + i * NS // 2, ipv4(BROADCAST, a, b'\x0a\x08\x00\x01', 300)) for i in range(6)]
    data = pcap_bytes(frames)
    if cut_header:
        return data + struct.pack('<II', (t0 + 4 * NS) // NS, 0)  # 8 of the 16 header bytes
    last = struct.pack('<IIII', (t0 + 4 * NS) // NS, 0, 300, 300) + PATTERN[:100]
    return data + last


def mixed_link_bytes():
    t0 = whole(2024, 4, 2, 0, 0, 1)
    a = mac(0x701)
    frames = [frame(t0 + i * NS // 2, ipv4(BROADCAST, a, b'\x0a\x09\x00\x01', 900)) for i in range(6)]
    raw = block(1, struct.pack('<HHI', 101, 0, 0))
    ticks = (t0 + 3 * NS) // 1000
    on_raw = block(6, struct.pack('<IIIII', 1, ticks >> 32, ticks & 0xFFFFFFFF, 40, 40) +
                   b'\x45' + b'\0' * 39)
    later = [frame(t0 + 4 * NS, ipv4(BROADCAST, a, b'\x0a\x09\x00\x01', 900))]
    return pcapng_bytes(frames) + raw + on_raw + pcapng_bytes(later)[len(pcapng_bytes([])):]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {
        'gap.pcap': pcap_bytes(gap_capture()),
        'gap-tail.pcap': pcap_bytes(gap_capture()[-2:]),
        'seconds-ns.pcap': pcap_bytes(seconds_frames(whole(2024, 1, 9, 17, 45, 0)), nano=True,
                                      endian='>'),
        'seconds-us.pcapng': pcapng_bytes(seconds_us_frames()),
        'seconds-ms.pcapng': pcapng_bytes(seconds_ms_frames(), tsresol=3),
        'sizes.pcapng': pcapng_bytes(sizes_capture()),
        'llc.pcap': pcap_bytes(llc_capture()),
        'stations.pcap': pcap_bytes(stations_capture()),
        'long.pcap': pcap_bytes(long_capture()),
        'graph.pcap': pcap_bytes(graph_capture()),
        'hour.pcap': pcap_bytes(hour_capture()),
        'busy-second.pcap': pcap_bytes(busy_second_capture()),
        'subsecond.pcap': pcap_bytes(subsecond_capture()),
        'last-before.pcap': pcap_bytes(last_second_capture(-1), nano=True),
        'last-after.pcap': pcap_bytes(last_second_capture(1000), endian='>'),
        'bursts.pcap': pcap_bytes(bursts_capture()),
        'names.pcap': pcap_bytes(names_capture()),
        'newyear.pcap': pcap_bytes(newyear_capture()),
        'leapday.pcap': pcap_bytes(leapday_capture(), nano=True),
        'truncated.pcap': truncated_bytes(False),
        'truncated-header.pcap': truncated_bytes(True),
        'mixed-link.pcapng': mixed_link_bytes(),
        'raw-ip.pcap': pcap_bytes([frame(whole(2024, 1, 1, 0, 0, 0), b'\x45' + b'\0' * 39)],
                                  link=101),
        'sll.pcapng': pcapng_bytes([frame(whole(2024, 1, 1, 0, 0, 0), b'\0' * 40)], link=113),
        'bad-magic.pcap': b'This is not a capture file at all.\n' * 4,
        'short.pcap': pcap_bytes([])[:10],
        'empty.pcap': b'',
        'header-only.pcap': pcap_bytes([]),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
