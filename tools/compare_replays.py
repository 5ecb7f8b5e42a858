#!/usr/bin/env python3
"""compare_replays.py BEFORE_DIR AFTER_DIR: the files of two sets of runs
(tools/compare_replays.sh), byte for byte. Where a screenshot or text dump of a
measurement differs, it is compared again without the idle-pass cells
(columns 70-77 of row 6: how often the loop went round while it waited, which
differs from run to run of the same binary). Prints what differs; exit 1 if
anything does."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from screen_shot import read_shot  # noqa: E402
from sjis_text import cells, dump_lines  # noqa: E402

IDLE = (70, 77, 6)  # first and last column, row
MEASURING = {"analysis", "aend", "asaved", "monitor", "mend", "msaved"}


def masked_pixels(path):
    shot = read_shot(path)
    x0, x1 = 8 * (IDLE[0] - 1), 8 * IDLE[1] - 1
    y0, y1 = 19 * (IDLE[2] - 1), 19 * IDLE[2] - 1
    return [shot.at(x, y) if not (x0 <= x <= x1 and y0 <= y <= y1) else None
            for y in range(480) for x in range(640)]


def masked_text(path):
    lines = dump_lines(path)
    if len(lines) >= IDLE[2]:
        row = cells(lines[IDLE[2] - 1]) + [' '] * 80
        row[IDLE[0] - 1:IDLE[1]] = ['*'] * (IDLE[1] - IDLE[0] + 1)
        lines[IDLE[2] - 1] = ''.join(row)
    return lines


def main():
    before, after = sys.argv[1], sys.argv[2]
    identical = masked_same = differ = 0
    for run in sorted(os.listdir(before)):
        names = sorted(os.listdir(os.path.join(before, run)))
        if names != sorted(os.listdir(os.path.join(after, run))):
            print("FILES DIFFER in", run)
            differ += 1
        for name in names:
            a, b = os.path.join(before, run, name), os.path.join(after, run, name)
            if not os.path.exists(b):
                continue
            if open(a, 'rb').read() == open(b, 'rb').read():
                identical += 1
                continue
            stem, ext = os.path.splitext(name)
            if stem in MEASURING and ext == '.png' and masked_pixels(a) == masked_pixels(b):
                masked_same += 1
            elif stem in MEASURING and ext == '.txt' and masked_text(a) == masked_text(b):
                masked_same += 1
            else:
                differ += 1
                print("DIFFERS:", run, name)
    print(f"identical: {identical}, same but for the idle passes: {masked_same}, differing: {differ}")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
