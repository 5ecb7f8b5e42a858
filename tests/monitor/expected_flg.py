#!/usr/bin/env python3
"""Expected monitor data file of a lockstep replay, worked out from a capture.

Usage: expected_flg.py CAPTURE OUT_FILE [LINK_BITS]   (prints the expected
file name; LINK_BITS, 10000000 by default, is the link the utilisation is
taken against)

Reads the capture on its own (tests/support/capture_file.py) and writes the
file the replay must save, in Shift-JIS with CR LF. The driver counts each
frame with its length on the wire, at most 65535. Seconds are those of a
lockstep replay, from the first frame, up to the one that holds the last
frame.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from capture_file import read_capture, replay_seconds  # noqa: E402


def main():
    link, frames = read_capture(sys.argv[1])
    if link != 1 or not frames:
        raise SystemExit('not an Ethernet capture with frames')
    link_bits = int(sys.argv[3]) if len(sys.argv) > 3 else 10000000
    seconds, whole = replay_seconds(frames)
    count = [0] * whole
    size = [0] * whole
    for (_, _, wire), k in zip(frames, seconds):
        if k < whole:
            count[k] += 1
            size[k] = (size[k] + min(wire, 65535)) & 0xFFFFFFFF
    start = time.localtime(frames[0][0] // 1000000000)
    lines = [
        "ＴＯＲＭＡ for DOS/V  Ver0.54  (C) ＴＯＲＭＡ開発室",
        "モニタモード データ",
        "",
        "測定開始時：, " + time.strftime("%Y/%m/%d, %H:%M:%S", start),
        "測定時間[s]：, %u" % min(whole, 32767),
        "",
        "データ番号[s], フレーム数[/s], 使用率[%], エラー数[/s]",
    ]
    for k in range(min(whole, 32767)):
        # Tenths of a per cent, at most 2^32 - 1; the driver's byte count
        # of a second is taken modulo 2^32 above, the sum with the frames not.
        if link_bits == 10000000:
            utilisation = min((count[k] * 12 + size[k]) // 1240, 0xFFFFFFFF)
        else:  # 1240 per 0.1 % of 10 Mbit/s, scaled to the link
            utilisation = min((count[k] * 12 + size[k]) * 10000000 // (1240 * link_bits),
                              0xFFFFFFFF)
        lines.append("%u, %u, %u.%u, 0" % (k + 1, count[k], utilisation // 10,
                                            utilisation % 10))
    with open(sys.argv[2], "wb") as out:
        out.write("".join(line + "\r\n" for line in lines).encode("cp932"))
    print(time.strftime("%m%d%H%M", start) + ".FLG")


if __name__ == "__main__":
    main()
