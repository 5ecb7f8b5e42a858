#!/usr/bin/env python3
"""Checks a screenshot and text dump of monitor mode taken after a lockstep
replay of a whole capture, against what the capture's own seconds give.

Usage: check_monitor_shot.py SHOT.png TEXT.txt CAPTURE ZOOMS
  ZOOMS: the zoom levels the measurement went through, in order, e.g. "1,0"
  when F5 was pressed once; the graph lines of the first seconds may have
  been drawn before a key, so each line may be drawn at any of them, in
  order, and the newest at the last.
A CAPTURE of "-" stands for a silent wire of any number of seconds.

   or: check_monitor_shot.py --labels ZOOM:SHOT.png ...
  the scale labels of shots taken at those zoom levels: each character looks
  the same in every label of every shot, and different characters differ.

   or: check_monitor_shot.py --newest SHOT.png TEXT.txt ZOOM
  the newest graph line against the figures of the last second shown in the
  text dump (for a source whose seconds are not known, such as the demo):
  frames bar, utilisation bar, errors bar over the frames bar, the mark.

Exit 0 when everything holds, 1 with the problems on standard output.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from capture_file import read_capture, replay_seconds  # noqa: E402
from screen_shot import (ConsoleCells, check_cell_panel,  # noqa: E402
                         check_key_bar, check_label, check_labels_across, check_pixel_panel,
                         check_scale_band, read_shot, utilisation)
from sjis_text import cell_text, dump_lines  # noqa: E402

FRAMES_LABELS = {0: ('  50', ' 100'), 1: (' 100', ' 200'), 2: (' 200', ' 400'),
                 3: (' 400', ' 800'), 4: (' 800', '1600'), 5: ('1600', '3200')}
UTIL_LABELS = {0: ('  5', ' 10'), 1: (' 10', ' 20'), 2: (' 20', ' 40'), 3: (' 40', ' 80'),
               4: (' 50', '100'), 5: (' 50', '100')}
GRAPHS = ((30, 230, 10, 112, 206, FRAMES_LABELS), (245, 445, 9, 333, 427, UTIL_LABELS))


def bar(value, zoom, util):
    if zoom == 0:
        length = 2 * value
    elif util and zoom >= 4:
        length = value // 5
    else:
        length = value >> (zoom - 1)
    return min(length, 200)


def seconds_of(capture):
    link, frames = read_capture(capture)
    seconds, whole = replay_seconds(frames)
    f = [0] * whole
    b = [0] * whole
    for (_, _, wire), k in zip(frames, seconds):
        if k < whole:
            f[k] += 1
            b[k] = (b[k] + min(wire, 65535)) & 0xFFFFFFFF
    return f, b, time.localtime(frames[0][0] // 1000000000)


def check_scale_labels(shot, zoom, glyphs):
    problems = []
    for left, right, _, middle_x, end_x, labels in GRAPHS:
        middle, end = labels[zoom]
        problems += check_scale_band(shot, left, right, middle_x, end_x, middle, end, zoom, glyphs)
    return problems


def check_newest(shot_path, text_path, zoom):
    shot = read_shot(shot_path)
    lines = dump_lines(text_path)
    h, m, sec = (int(x) for x in cell_text(lines, 70, 5, 8).split(':'))
    frames = int(cell_text(lines, 68, 10, 9))
    whole, tenths = cell_text(lines, 68, 15, 9).split('.')
    u = int(whole) * 10 + int(tenths)
    errors = int(cell_text(lines, 68, 20, 9))
    y = 70 + 2 * ((h * 3600 + m * 60 + sec) % 181)
    f_len, u_len, e_len = bar(frames, zoom, False), bar(u, zoom, True), min(2 * errors, 200)
    problems = []
    for row in (y, y + 1):
        want = [12 if errors and x <= e_len else 10 if x <= f_len else 0 for x in range(201)]
        got = [shot.at(30 + x, row) for x in range(201)]
        if got != want:
            problems.append('frames graph row %d: %d frames, %d errors drawn otherwise' % (
                row, frames, errors))
        want = [9 if x <= u_len else 0 for x in range(201)]
        if [shot.at(245 + x, row) for x in range(201)] != want:
            problems.append('utilisation graph row %d: %d tenths drawn otherwise' % (row, u))
    if y < 430:
        for left, right in ((30, 230), (245, 445)):
            if shot.colours(left, y + 2, right, y + 3) != {12}:
                problems.append('no mark under the newest line at y=%d' % y)
    return problems


def main():
    if sys.argv[1] == '--newest':
        problems = check_newest(sys.argv[2], sys.argv[3], int(sys.argv[4]))
        for p in problems[:15]:
            print('  ' + p)
        sys.exit(1 if problems else 0)
    if sys.argv[1] == '--labels':
        problems = check_labels_across(sys.argv[2:], check_scale_labels)
        for p in problems[:15]:
            print('  ' + p)
        sys.exit(1 if problems else 0)
    shot_path, text_path, capture, zoom_list = sys.argv[1:5]
    zooms = [int(z) for z in zoom_list.split(',')]
    shot = read_shot(shot_path)
    lines = dump_lines(text_path)
    problems = []

    # Panels, frames and labels; the key bar of a measurement, or of the
    # menu once it has ended.
    measuring = 'ストップ' in lines[24]
    problems += check_key_bar(shot, [True, False, False, False, True, measuring, False,
                                     not measuring], 'key bar')
    problems += check_pixel_panel(shot, 30, 70, 230, 431, 6, 'frames graph')
    problems += check_pixel_panel(shot, 245, 70, 445, 431, 6, 'utilisation graph')
    panels = ((4, 6, 2, ('開始時 |', ' 経過  |', 'CPU空き|')),
              (10, 12, 6, ('毎秒 |', '最大 |', '合計 |')),
              (15, 17, 6, ('毎秒 |', '最大 |', 'Bytes|')),
              (20, 22, 6, ('毎秒 |', '最大 |', '合計 |')))
    for top, bottom, colour, labels in panels:
        problems += check_cell_panel(shot, 62, top, 78, bottom, colour, 'panel at row %d' % top)
        for i, label in enumerate(labels):
            width = len(label.encode('cp932'))
            problems += check_label(shot, 62, top + i, width, 15, 'label %r' % label)
            if cell_text(lines, 62, top + i, width) != label:
                problems.append('label at 62,%d: %r' % (top + i, cell_text(lines, 62, top + i,
                                                                             width)))

    # The scale labels of the last zoom level, in the band under each graph.
    problems += check_scale_labels(shot, zooms[-1], {})

    # The graph lines: each second's line where it was drawn, the newest with
    # the colour-12 mark below it.
    if capture == '-':
        # A silent wire: as many seconds as lines drawn, the newest the one
        # above the mark (fewer than 181 here).
        newest = next((y for y in range(70, 430, 2) if shot.at(30, y + 2) == 12), 430)
        f = b = [0] * ((newest - 70) // 2 + 1)
    else:
        f, b, start = seconds_of(capture)
    steps = len(f)
    u = [utilisation(x, y) for x, y in zip(f, b)]
    visible = {}
    for k in range(steps):
        visible[k % 181] = k
    if steps and (steps - 1) % 181 < 180:
        visible.pop(steps % 181, None)  # under the mark of the newest line
    order = sorted(visible.values())
    chosen = {}
    at = 0
    for k in order:
        y = 70 + 2 * (k % 181)
        seen_f = sum(1 for x in range(30, 231) if shot.at(x, y) == 10) - 1
        seen_u = sum(1 for x in range(245, 446) if shot.at(x, y) == 9) - 1
        while at < len(zooms) and (bar(f[k], zooms[at], False) != seen_f or
                                   bar(u[k], zooms[at], True) != seen_u):
            at += 1
        if at == len(zooms):
            problems.append('second %d (y=%d): bars %d and %d, want %s' % (
                k + 1, y, seen_f, seen_u,
                ' or '.join('%d and %d' % (bar(f[k], z, False), bar(u[k], z, True))
                            for z in zooms)))
            break
        chosen[k] = zooms[at]
    last = steps - 1
    if steps and last in chosen and (
            bar(f[last], chosen[last], False) != bar(f[last], zooms[-1], False) or
            bar(u[last], chosen[last], True) != bar(u[last], zooms[-1], True)):
        problems.append('the newest line is not drawn at zoom level %d' % zooms[-1])
    if len(chosen) == len(order):
        for left, right, colour, _, _, _ in GRAPHS:
            expected = [[0] * 201 for _ in range(362)]
            for k in range(steps):
                y = 2 * (k % 181)
                if y + 70 < 430:
                    for row in (y + 1, y + 2, y + 3):
                        expected[row] = [12] * 201
                expected[y] = [0] * 201
                expected[y + 1] = [0] * 201
                zoom_k = chosen.get(k, zooms[-1])
                length = bar(u[k] if colour == 9 else f[k], zoom_k, colour == 9)
                for row in (y, y + 1):
                    expected[row][:length + 1] = [colour] * (length + 1)
            for row in range(362):
                got = [shot.at(x, 70 + row) for x in range(left, right + 1)]
                if got != expected[row]:
                    x = next(i for i in range(201) if got[i] != expected[row][i])
                    problems.append('graph at (%d,%d): colour %d, want %d' % (
                        left + x, 70 + row, got[x], expected[row][x]))
                    break

    # The values of the last step, in their cells and formats.
    n = steps
    if n:
        last_f, last_b, last_u = f[n - 1], b[n - 1], u[n - 1] & 0xFFFFFFFF
        peak_f = max(f)
        peak_u = max(x & 0xFFFFFFFF for x in u)
        e = n - 1
        want = [
            (70, 5, '%2d:%2d:%02d ' % (e // 3600, e % 3600 // 60, e % 60)),
            (68, 10, '%9d ' % last_f),
            (68, 11, '%9d ' % peak_f if peak_f else ' ' * 10),
            (68, 12, '%9d ' % (sum(f) & 0xFFFFFFFF)),
            (68, 15, '%7d.%1d ' % (last_u // 10, last_u % 10)),
            (68, 16, '%7d.%1d ' % (peak_u // 10, peak_u % 10) if peak_u else ' ' * 10),
            (68, 17, '%9dk' % (last_b >> 10)),
            (68, 20, '%9d ' % 0),
            (68, 21, ' ' * 10),
            (68, 22, '%9d ' % 0),
        ]
        if capture != '-':
            want.append((70, 4, time.strftime('%H:%M:%S', start)))
        if capture == '-':
            # The text is taken after the shot: one more second may be shown.
            want[0] = (70, 5, '%2d:%2d:%02d ' % (n // 3600, n % 3600 // 60, n % 60)) \
                if cell_text(lines, 70, 5, 9) != want[0][2] else want[0]
        for column, row, text in want:
            got = cell_text(lines, column, row, len(text))
            if got != text:
                problems.append('cell %d,%d: %r, want %r' % (column, row, got, text))
        if not re.fullmatch(r' *[0-9]+ ', cell_text(lines, 70, 6, 8)):
            problems.append('cell 70,6: %r' % cell_text(lines, 70, 6, 8))
    console = ConsoleCells(shot, lines)
    for column, row, count in ((70, 4, 8), (70, 5, 9), (70, 6, 8), (68, 10, 10), (68, 11, 10),
                               (68, 12, 10), (68, 15, 10), (68, 16, 10), (68, 17, 10),
                               (68, 20, 10), (68, 21, 10), (68, 22, 10)):
        console.check(column, row, count)
    problems += console.distinct()

    for p in problems[:15]:
        print('  ' + p)
    sys.exit(1 if problems else 0)


main()
