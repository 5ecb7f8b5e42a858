#!/usr/bin/env python3
"""Expected monitor data file of a lockstep replay, worked out from a capture.

Reads a pcap file on its own (classic format, either byte order, micro- or
nanosecond timestamps) and prints what the replay must write: the file name on
the first line, then the file's lines (without their CR LF) as UTF-8.

Second k (from 1) of the replay holds the frames whose timestamps lie in
[t0 + k - 1, t0 + k), t0 being the first frame's timestamp; only whole
seconds are reported.
"""
import struct
import sys
import time


def read_frames(path):
    data = open(path, "rb").read()
    magic_le = struct.unpack("<I", data[:4])[0]
    if magic_le in (0xA1B2C3D4, 0xA1B23C4D):
        order = "<"
    else:
        order = ">"
    magic = struct.unpack(order + "I", data[:4])[0]
    if magic not in (0xA1B2C3D4, 0xA1B23C4D):
        raise SystemExit("not a pcap file: " + path)
    fraction = 1e9 if magic == 0xA1B23C4D else 1e6
    frames = []
    offset = 24
    while offset + 16 <= len(data):
        seconds, sub, included, original = struct.unpack(order + "IIII", data[offset:offset + 16])
        offset += 16 + included
        # Whole units as integers, so that second boundaries are exact.
        frames.append((seconds, sub, fraction, original))
    return frames


def main():
    path = sys.argv[1]
    frames = read_frames(path)
    s0, f0, fraction, _ = frames[0]
    scale = int(fraction)

    def offset_units(frame):
        return (frame[0] - s0) * scale + (frame[1] - f0)

    last = offset_units(frames[-1])
    # Seconds that have completed once the last frame has played.
    whole = last // scale
    count = [0] * whole
    size = [0] * whole
    for frame in frames:
        k = offset_units(frame) // scale
        if k < whole:
            count[k] += 1
            size[k] += frame[3]
    start = time.localtime(s0)
    print(time.strftime("%m%d%H%M", start) + ".FLG")
    lines = [
        "ＴＯＲＭＡ for DOS/V  Ver0.54  ",  # the maker's notice follows; checked apart
        "モニタモード データ",
        "",
        "測定開始時：, " + time.strftime("%Y/%m/%d, %H:%M:%S", start),
        "測定時間[s]：, %u" % whole,
        "",
        "データ番号[s], フレーム数[/s], 使用率[%], エラー数[/s]",
    ]
    for k in range(whole):
        utilisation = ((count[k] * 12 + size[k]) & 0xFFFFFFFF) // 1240
        utilisation &= 0xFFFF
        lines.append("%u, %u, %u.%u, 0" % (k + 1, count[k] & 0xFFFF, utilisation // 10,
                                            utilisation % 10))
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()
