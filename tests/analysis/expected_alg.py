#!/usr/bin/env python3
"""Computes, from a pcap file alone, the analysis statistics file that a
lockstep analysis of the whole capture must write, and its name.

Usage: expected_alg.py CAPTURE OUT_FILE [LINK_BITS]   (prints the expected
file name; LINK_BITS, 10000000 by default, is the link the utilisation is
taken against)

The driver announces a frame's length on the wire, at most 65535, and
copies that many bytes: those the capture did not keep read as zero. Frames
are classified the way the receiver does it: a frame of up to 1600 bytes is
copied into the 1600-byte receive buffer, a longer one into a buffer of its
own, and neither is ever cleared, so a short frame is classified with the
bytes a longer earlier frame left behind. Seconds are those of a lockstep
replay (tests/support/capture_file.py), the last frame's second included. A
capture cut short plays up to the damage.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from capture_file import read_capture, replay_seconds  # noqa: E402


# Counter elements: 0 IEEE802.3, 1 SNAP, 2 IP, 3 ARP, 4 IPX, 5 AppleTalk,
# 6 NetBEUI, 7 Other.
def ethertype_element(t):
    if t == 0x0800:
        return 2
    if t == 0x0806:
        return 3
    if t in (0x809B, 0x80F3):
        return 5
    if t in (0x8137, 0x8138):
        return 4
    return 7


class Measurement:
    """What the receiver counts of the frames given: protocol and size
    counters, the node table, the frames and bytes of each second."""

    def __init__(self):
        self.protocol = [0] * 8
        self.size = [0] * 7
        self.nodes = []  # [mac bytes, ip bytes or None, ip count, frames]
        self.index = {}
        self.per_second = {}
        self.total = 0
        self.short_buffer = bytearray(1600)
        self.long_buffer = bytearray(65535)

    def count(self, kept, wire, second):
        length = min(wire, 65535)
        buf = self.short_buffer if length <= 1600 else self.long_buffer
        data = kept[:length]
        buf[:length] = data + bytes(length - len(data))
        t = buf[12] << 8 | buf[13]
        ip_src = None
        if t >= 0x600:
            element = ethertype_element(t)
            if element == 2:
                ip_src = bytes(buf[26:30])
        elif buf[14:17] == b'\xaa\xaa\x03':
            self.protocol[1] += 1
            element = ethertype_element(buf[20] << 8 | buf[21])
            if element == 2:
                ip_src = bytes(buf[34:38])
        else:
            dsap = buf[14]
            element = 4 if dsap in (0xE0, 0xFF) else 6 if dsap == 0xF0 else 0
        self.protocol[element] += 1
        for i, bound in enumerate((64, 128, 256, 512, 1024, 1514)):
            if length <= bound:
                self.size[i] += 1
                break
        else:
            self.size[6] += 1
        src = bytes(buf[6:12])
        nodes = self.nodes
        if src in self.index:
            node = nodes[self.index[src]]
            node[3] += 1
        elif len(nodes) < 512:
            self.index[src] = len(nodes)
            node = [src, None, 0, 1]
            nodes.append(node)
        else:
            node = None
        if node is not None and ip_src is not None:
            if node[2] == 0:
                node[1] = ip_src
                node[2] = 1
            elif ip_src != node[1]:
                node[2] += 1
        f, b = self.per_second.get(second, (0, 0))
        self.per_second[second] = (f + 1, b + length)
        self.total += 1


def measure(frames, seconds, up_to=None):
    """The measurement of the frames whose second is below up_to (all when
    None)."""
    m = Measurement()
    for (_, kept, wire), second in zip(frames, seconds):
        if up_to is None or second < up_to:
            m.count(kept, wire, second)
    return m


def main():
    link, frames = read_capture(sys.argv[1])
    if link != 1 or not frames:
        raise SystemExit('not an Ethernet capture with frames')
    seconds, elapsed = replay_seconds(frames)
    m = measure(frames, seconds)
    protocol, size, nodes, per_second = m.protocol, m.size, m.nodes, m.per_second

    link_bits = int(sys.argv[3]) if len(sys.argv) > 3 else 10000000
    peak_frames = 0
    peak_util = 0
    for s in range(elapsed):
        f, b = per_second.get(s, (0, 0))
        peak_frames = max(peak_frames, f)
        # Tenths of a per cent, at most 2^32 - 1.
        if link_bits == 10000000:
            units = (f * 12 + b) // 1240
        else:  # 1240 per 0.1 % of 10 Mbit/s, scaled to the link
            units = (f * 12 + b) * 10000000 // (1240 * link_bits)
        peak_util = max(peak_util, min(units, 0xFFFFFFFF))
    total = len(frames)
    start = time.localtime(frames[0][0] // 1000000000)
    name = '%02d%02d%02d%02d.ALG' % (start.tm_mon, start.tm_mday, start.tm_hour, start.tm_min)
    lines = [
        'ＴＯＲＭＡ for DOS/V  Ver0.54  (C) ＴＯＲＭＡ開発室',
        '解析測定モード 統計データ',
        '',
        '測定開始時：, %04d/%02d/%02d, %02d:%02d:%02d' % (
            start.tm_year, start.tm_mon, start.tm_mday, start.tm_hour, start.tm_min,
            start.tm_sec),
        '測定時間[s]：, %d' % elapsed,
        '',
        '稼動ノード数：, %d' % len(nodes),
        '',
        '合計フレーム数：, %d' % total,
        '最大フレーム数：, %d' % peak_frames,
        '最大使用率[%%]：, %d.%d' % (peak_util // 10, peak_util % 10),
        '',
        'プロトコル割合',
        'プロトコル,IP, ARP, IPX, AppleTalk, NetBEUI, IEEE802.3, Other',
        'フレーム数, ' + ', '.join(str(protocol[i]) for i in (2, 3, 4, 5, 6, 0, 7)),
        '',
        'フレームサイズ分類',
        'サイズ, ～64, ～128, ～256, ～512, ～1024, ～1514',
        'フレーム数,' + ','.join(str(size[i]) for i in range(6)),
        '',
        'ノード統計情報',
        'No, MACアドレス, IPアドレス, 複数IP送信, 送信フレーム数',
    ]
    for i, (mac, ip, count, sent) in enumerate(nodes):
        line = '%5d,' % (i + 1) + ':'.join('%02x' % b for b in mac) + ','
        if count:
            line += '.'.join('%3d' % b for b in ip) + ','
            line += ' 有り,' if count > 1 else '  ,'
        else:
            line += ' ----  ,  ,'
        line += '%10d' % sent
        lines.append(line)
    text = ''.join(line + '\r\n' for line in lines)
    with open(sys.argv[2], 'wb') as out:
        out.write(text.encode('cp932'))
    print(name)


if __name__ == '__main__':
    main()
