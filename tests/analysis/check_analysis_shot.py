#!/usr/bin/env python3
"""Checks a screenshot and text dump of analysis mode taken after a lockstep
replay of a whole capture, against what the capture's frames give.

Usage: check_analysis_shot.py SHOT.png TEXT.txt CAPTURE ZOOMS [STATUS]
  ZOOMS: the zoom levels the measurement went through, in order; a graph
  line may be drawn at any of them, in order, the newest at the last.
  STATUS: a regular expression for the capture status, cells 70 to 77 of
  row 7 ("   OFF  " when not given).
A CAPTURE of "-" stands for a silent wire of fewer than 181 seconds.
   or: check_analysis_shot.py --labels ZOOM:SHOT.png ...
  the scale labels of shots taken at those zoom levels: each character looks
  the same in every label of every shot, and different characters differ.

Exit 0 when everything holds, 1 with the problems on standard output.
"""
import os
import re
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'support'))
sys.path.insert(0, here)
from capture_file import read_capture, replay_seconds  # noqa: E402
from expected_alg import measure  # noqa: E402
from screen_shot import (ConsoleCells, check_cell_panel,  # noqa: E402
                         check_key_bar, check_label, check_labels_across, check_pixel_panel,
                         check_scale_band, read_shot, utilisation)
from sjis_text import cell_text, dump_lines  # noqa: E402

LABELS = {0: ('  5', ' 10'), 1: (' 10', ' 20'), 2: (' 20', ' 40'), 3: (' 40', ' 80'),
          4: (' 50', '100'), 5: (' 50', '100')}
PROTOCOL_ROWS = (('IP     |', 2), ('ARP    |', 3), ('IPX    |', 4), ('AppleTk|', 5),
                 ('NetBEUI|', 6), ('IEEE   |', 0), ('Other  |', 7))
SIZE_ROWS = ('     64|', '～  128|', '～  256|', '～  512|', '～ 1024|', '～ 1514|')


def bar(u, zoom):
    length = 2 * u if zoom == 0 else u // 5 if zoom >= 4 else u >> (zoom - 1)
    return min(length, 200)


def check_scale_labels(shot, zoom, glyphs):
    middle, end = LABELS[zoom]
    return check_scale_band(shot, 30, 230, 118, 212, middle, end, zoom, glyphs)


def main():
    if sys.argv[1] == '--labels':
        problems = check_labels_across(sys.argv[2:], check_scale_labels)
        for p in problems[:15]:
            print('  ' + p)
        sys.exit(1 if problems else 0)
    shot_path, text_path, capture, zoom_list = sys.argv[1:5]
    status = sys.argv[5] if len(sys.argv) > 5 else '   OFF  '
    zooms = [int(z) for z in zoom_list.split(',')]
    shot = read_shot(shot_path)
    lines = dump_lines(text_path)
    problems = []

    # The key bar of a measurement, or of the menu once it has ended; the
    # seven panels, their labels in colour 15 and the table headers in 3.
    if 'ストップ' in lines[24]:
        problems += check_key_bar(shot, [True, False, True, True, True, True, False, False],
                                  'key bar')
    else:
        problems += check_key_bar(shot, [True, False, True, True, True, True, False, True],
                                  'key bar')
    problems += check_pixel_panel(shot, 30, 70, 230, 431, 6, 'graph')
    for c1, r1, c2, r2, colour in ((62, 4, 78, 7, 2), (62, 10, 78, 12, 6), (62, 15, 78, 17, 6),
                                   (62, 21, 78, 21, 6), (35, 5, 57, 12, 6), (35, 15, 57, 21, 6)):
        problems += check_cell_panel(shot, c1, r1, c2, r2, colour, 'panel at %d,%d' % (c1, r1))
    labels = [(62, 4, '開始時 |', 15), (62, 5, ' 経過  |', 15), (62, 6, 'CPU空き|', 15),
              (62, 7, 'ｷｬﾌﾟﾁｬ |', 15), (62, 10, '毎秒 |', 15), (62, 11, '最大 |', 15),
              (62, 12, '合計 |', 15), (62, 15, '毎秒 |', 15), (62, 16, '最大 |', 15),
              (62, 17, 'Bytes|', 15), (62, 21, '送信 |', 15),
              (35, 5, 'ﾌﾟﾛﾄｺﾙ  ﾌﾚｰﾑ数  割合[%]', 3), (35, 15, '  ｻｲｽﾞ    ﾌﾚｰﾑ数   [%]', 3)]
    labels += [(35, 6 + i, text, 15) for i, (text, _) in enumerate(PROTOCOL_ROWS)]
    labels += [(35, 16 + i, text, 15) for i, text in enumerate(SIZE_ROWS)]
    for column, row, text, colour in labels:
        width = len(text.encode('cp932'))
        # A label's own blanks are not inked: check the cells from its
        # first character on.
        lead = len(text) - len(text.lstrip(' '))
        problems += check_label(shot, column + lead, row, width - lead, colour,
                                'label %r' % text)
        if cell_text(lines, column, row, width) != text:
            problems.append('label at %d,%d: %r, want %r' % (
                column, row, cell_text(lines, column, row, width), text))
    problems += check_scale_labels(shot, zooms[-1], {})

    # The figures of the whole seconds.
    if capture == '-':
        newest = next((y for y in range(70, 430, 2) if shot.at(30, y + 2) == 12), 430)
        steps = (newest - 70) // 2 + 1
        m = measure([], [])
        start = None
    else:
        link, frames = read_capture(capture)
        seconds, steps = replay_seconds(frames)
        m = measure(frames, seconds, steps)
        start = time.localtime(frames[0][0] // 1000000000)
    f = [m.per_second.get(k, (0, 0))[0] for k in range(steps)]
    b = [m.per_second.get(k, (0, 0))[1] for k in range(steps)]
    u = [utilisation(x, y) for x, y in zip(f, b)]

    # The graph: each visible line at a zoom level of the list, in order.
    visible = {}
    for k in range(steps):
        visible[k % 181] = k
    if steps and (steps - 1) % 181 < 180:
        visible.pop(steps % 181, None)  # under the mark of the newest line
    chosen = {}
    at = 0
    for k in sorted(visible.values()):
        y = 70 + 2 * (k % 181)
        seen = sum(1 for x in range(30, 231) if shot.at(x, y) == 9) - 1
        while at < len(zooms) and bar(u[k], zooms[at]) != seen:
            at += 1
        if at == len(zooms):
            problems.append('second %d (y=%d): bar %d, want %s' % (
                k + 1, y, seen, ' or '.join(str(bar(u[k], z)) for z in zooms)))
            break
        chosen[k] = zooms[at]
    if steps and steps - 1 in chosen and bar(u[-1], chosen[steps - 1]) != bar(u[-1], zooms[-1]):
        problems.append('the newest line is not drawn at zoom level %d' % zooms[-1])
    if len(chosen) == len(visible):
        expected = [[0] * 201 for _ in range(362)]
        for k in range(steps):
            y = 2 * (k % 181)
            if y + 70 < 430:
                for row in (y + 1, y + 2, y + 3):
                    expected[row] = [12] * 201
            expected[y] = [0] * 201
            expected[y + 1] = [0] * 201
            length = bar(u[k], chosen.get(k, zooms[-1]))
            for row in (y, y + 1):
                expected[row][:length + 1] = [9] * (length + 1)
        for row in range(362):
            got = [shot.at(x, 70 + row) for x in range(30, 231)]
            if got != expected[row]:
                x = next(i for i in range(201) if got[i] != expected[row][i])
                problems.append('graph at (%d,%d): colour %d, want %d' % (
                    30 + x, 70 + row, got[x], expected[row][x]))
                break

    # The values of the last step in their cells and formats.
    if steps:
        total = sum(f) & 0xFFFFFFFF
        peak_f = max(f)
        peak_u = max(x & 0xFFFFFFFF for x in u)
        last_u = u[-1] & 0xFFFFFFFF
        e = steps - 1
        want = [
            (70, 5, '%2d:%2d:%02d ' % (e // 3600, e % 3600 // 60, e % 60)),
            (68, 10, '%9d ' % f[-1]),
            (68, 11, '%9d ' % peak_f if peak_f else ' ' * 10),
            (68, 12, '%9d ' % total),
            (68, 15, '%7d.%1d ' % (last_u // 10, last_u % 10)),
            (68, 16, '%7d.%1d ' % (peak_u // 10, peak_u % 10) if peak_u else ' ' * 10),
            (68, 17, '%9dk' % (b[-1] // 1024)),
            (68, 21, ' %7u' % len(m.nodes)),
        ]
        if start is not None:
            want.append((70, 4, time.strftime('%H:%M:%S', start)))
        for i, (_, element) in enumerate(PROTOCOL_ROWS):
            count = m.protocol[element]
            want.append((44, 6 + i, '%7d  %3d' % (count, count * 100 // total) if total
                         else ' ' * 12))
        for i in range(6):
            count = m.size[i]
            want.append((45, 16 + i, '%7d  %3d' % (count, count * 100 // total) if total
                         else ' ' * 12))
        if capture == '-' and cell_text(lines, 70, 5, 9) != want[0][2]:
            # The text is taken after the shot: one more second may be shown.
            want[0] = (70, 5, '%2d:%2d:%02d ' % (steps // 3600, steps % 3600 // 60, steps % 60))
        for column, row, text in want:
            got = cell_text(lines, column, row, len(text))
            if got != text:
                problems.append('cell %d,%d: %r, want %r' % (column, row, got, text))
        if not re.fullmatch(r' *[0-9]+ ', cell_text(lines, 70, 6, 8)):
            problems.append('cell 70,6: %r' % cell_text(lines, 70, 6, 8))
    got = cell_text(lines, 70, 7, 8)
    if not re.fullmatch(status, got):
        problems.append('capture status at 70,7: %r, want %r' % (got, status))
    console = ConsoleCells(shot, lines)
    for column, row, count in ((70, 4, 8), (70, 5, 9), (70, 6, 8), (70, 7, 8), (68, 10, 10),
                               (68, 11, 10), (68, 12, 10), (68, 15, 10), (68, 16, 10),
                               (68, 17, 10), (68, 21, 8)):
        console.check(column, row, count)
    for row in list(range(6, 13)):
        console.check(44, row, 12)
    for row in range(16, 22):
        console.check(45, row, 12)
    problems += console.distinct()

    for p in problems[:15]:
        print('  ' + p)
    sys.exit(1 if problems else 0)


main()
