"""Screenshots read back as palette indices, and checks of the screen kit's
pieces in them, for the program tests. Written from the screen's geometry
alone, without the program's code.

read_shot(path) -> Shot: shot.at(x, y) is the palette index of a pixel (a
colour that no index shows is an error).
Each check_* function returns a list of problems (empty when it holds).
"""
import struct
import zlib

from sjis_text import cells

# The palette after start-up, on the 0-63 scale of the colour registers.
PALETTE = [(0, 0, 0), (0, 28, 28), (28, 0, 16), (60, 60, 20), (48, 48, 48), (60, 60, 60),
           (20, 20, 20), (52, 52, 52), (60, 4, 16), (21, 21, 63), (21, 63, 21), (4, 4, 32),
           (63, 21, 21), (63, 21, 63), (63, 63, 21), (63, 63, 63)]


def _expand(v):
    return (v << 2) | (v >> 4)


_INDEX = {tuple(_expand(c) for c in rgb): i for i, rgb in enumerate(PALETTE)}


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


class Shot:
    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self.pixels = pixels  # palette indices, row by row

    def at(self, x, y):
        return self.pixels[y * self.width + x]

    def colours(self, left, top, right, bottom):
        """The set of colours in a rectangle (both corners included)."""
        found = set()
        for y in range(top, bottom + 1):
            found.update(self.pixels[y * self.width + left:y * self.width + right + 1])
        return found

    def region(self, left, top, right, bottom):
        return tuple(tuple(self.pixels[y * self.width + left:y * self.width + right + 1])
                     for y in range(top, bottom + 1))


def read_shot(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(path + ': not a PNG file')
    pos = 8
    idat = b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour_type, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or colour_type not in (2, 6) or interlace:
                raise ValueError(path + ': not 8-bit RGB')
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    step = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    previous = bytearray(stride)
    pixels = []
    for y in range(height):
        row_start = y * (stride + 1)
        kind = raw[row_start]
        row = bytearray(raw[row_start + 1:row_start + 1 + stride])
        for i in range(stride):
            a = row[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                row[i] = (row[i] + a) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + b) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                row[i] = (row[i] + _paeth(a, b, c)) & 0xFF
        for x in range(width):
            rgb = tuple(row[x * step:x * step + 3])
            if rgb not in _INDEX:
                raise ValueError('%s: pixel (%d,%d) %r is no palette colour' % (path, x, y, rgb))
            pixels.append(_INDEX[rgb])
        previous = row
    return Shot(width, height, pixels)


def _expect(shot, problems, what, left, top, right, bottom, allowed):
    got = shot.colours(left, top, right, bottom)
    if not got <= set(allowed):
        problems.append('%s (%d,%d)-(%d,%d): colours %s, want only %s' % (
            what, left, top, right, bottom, sorted(got), sorted(allowed)))


def check_frame(shot, l, t, r, b, band_bottom, what):
    """The 3-D frame of the kit around interior (l, t)-(r, b): light edge top
    and left, dark edge bottom and right, a band of colour 4 down to
    band_bottom (b + 2, or b + 11 under a footed frame). Only the frame; the
    band's rows inside the title bar and below the interior are the caller's."""
    p = []
    e = band_bottom + 1
    _expect(shot, p, what + ' light top edge', l - 3, t - 3, r + 3, t - 3, {5})
    _expect(shot, p, what + ' light left edge', l - 3, t - 3, l - 3, e - 1, {5})
    _expect(shot, p, what + ' dark bottom edge', l - 3, e, r + 3, e, {6})
    _expect(shot, p, what + ' dark right edge', r + 3, t - 2, r + 3, e, {6})
    _expect(shot, p, what + ' band above', l - 2, t - 2, r + 2, t - 1, {4})
    _expect(shot, p, what + ' band left', l - 2, t - 2, l - 1, band_bottom, {4})
    _expect(shot, p, what + ' band right', r + 1, t - 2, r + 2, band_bottom, {4})
    return p


def check_pixel_panel(shot, l, t, r, b, title_colour, what):
    """A titled pixel panel (a graph): footed frame, title bar t-23..t-3 in the
    title colour with the title in colour 15 from x = l, band row t-2, dark
    line t-1; the band under the interior is left to the caller."""
    p = check_frame(shot, l, t - 23, r, b, b + 11, what)
    _expect(shot, p, what + ' title bar', l, t - 23, r, t - 3, {title_colour, 15})
    if 15 not in shot.colours(l, t - 21, l + 15, t - 6):
        p.append(what + ': no title text at its start')
    _expect(shot, p, what + ' band under the title', l, t - 2, r, t - 2, {4})
    _expect(shot, p, what + ' dark line under the title', l, t - 1, r, t - 1, {6})
    return p


def check_key_bar(shot, labelled, what):
    """The eight function-key boxes (y 460-479): outline in colour 15, filled
    with 2, the label in 3; `labelled` says for F1 to F8 whether a label
    stands in the box."""
    p = []
    for i in range(8):
        left = 10 + 75 * i + (20 if i >= 4 else 0)
        right = left + 70
        for x1, y1, x2, y2 in ((left, 460, right, 460), (left, 479, right, 479),
                               (left, 460, left, 479), (right, 460, right, 479)):
            _expect(shot, p, '%s F%d outline' % (what, i + 1), x1, y1, x2, y2, {15})
        inside = shot.colours(left + 1, 461, right - 1, 478)
        if not inside <= {2, 3} or (3 in inside) != labelled[i]:
            p.append('%s F%d: colours %s inside' % (what, i + 1, sorted(inside)))
    return p


def cell_interior(c1, r1, c2, r2):
    return 8 * c1 - 9, 19 * r1 - 20, 8 * c2 + 1, 19 * r2 + 1


def check_cell_panel(shot, c1, r1, c2, r2, title_colour, what):
    """A titled cell panel: frame, title bar Y1-23..Y1-4 with the title in
    colour 15 from X1+1, band rows Y1-3 and Y1-2, dark line Y1-1."""
    x1, y1, x2, y2 = cell_interior(c1, r1, c2, r2)
    p = check_frame(shot, x1, y1 - 23, x2, y2, y2 + 2, what)
    _expect(shot, p, what + ' band below', x1 - 2, y2 + 1, x2 + 2, y2 + 2, {4})
    _expect(shot, p, what + ' title bar', x1, y1 - 23, x2, y1 - 4, {title_colour, 15})
    if 15 not in shot.colours(x1 + 1, y1 - 21, x1 + 16, y1 - 6):
        p.append(what + ': no title text at its start')
    _expect(shot, p, what + ' band under the title', x1, y1 - 3, x2, y1 - 2, {4})
    _expect(shot, p, what + ' dark line under the title', x1, y1 - 1, x2, y1 - 1, {6})
    return p


def cell_box(column, row, cells=1):
    """Pixels of text cells from (column, row), counted from 1."""
    return 8 * column - 8, 19 * row - 19, 8 * (column + cells) - 9, 19 * row - 1


def check_label(shot, column, row, cells, colour, what):
    """Graphics text in one colour over the black interior: only black and
    that colour in its cells, and some of that colour."""
    p = []
    box = cell_box(column, row, cells)
    got = shot.colours(*box)
    if not got <= {0, colour} or colour not in got:
        p.append('%s at %d,%d: colours %s' % (what, column, row, sorted(got)))
    return p


class ConsoleCells:
    """Console text in a shot against the text dump: a cell painted by the
    console holds only colours 0 and 7, and the same character always shows
    the same picture, different characters different pictures."""

    def __init__(self, shot, text_lines):
        self.shot = shot
        self.lines = text_lines
        self.pictures = {}
        self.problems = []

    def check(self, column, row, count):
        line = cells(self.lines[row - 1]) if row <= len(self.lines) else []
        for i in range(count):
            c = column + i
            ch = line[c - 1] if c - 1 < len(line) else ' '
            box = cell_box(c, row)
            got = self.shot.colours(*box)
            if not got <= {0, 7}:
                self.problems.append('console cell %d,%d: colours %s' % (c, row, sorted(got)))
                continue
            picture = self.shot.region(*box)
            if ch == ' ' and 7 in got:
                self.problems.append('console cell %d,%d: blank in the dump, not on screen'
                                     % (c, row))
            known = self.pictures.get(picture)
            if known is None:
                self.pictures[picture] = ch
            elif known != ch:
                self.problems.append('console cell %d,%d: %r on screen looks like %r'
                                     % (c, row, ch, known))
        return self.problems

    def distinct(self):
        chars = list(self.pictures.values())
        if len(chars) != len(set(chars)):
            self.problems.append('one character shown with different pictures: %s'
                                 % sorted(c for c in set(chars) if chars.count(c) > 1))
        return self.problems


def small_label_glyphs(shot, x, y, text, glyphs, what):
    """A label in the small font, colour 0 on the band, top edge at y (the
    graph's last row; its strokes begin a row lower), 6 pixels a character:
    each character's picture is the same wherever it stands (collected in
    `glyphs`), a space is empty, a digit is not."""
    p = []
    for i, ch in enumerate(text):
        box = (x + 6 * i, y + 1, x + 6 * i + 5, y + 8)
        picture = shot.region(*box)
        inked = any(0 in row for row in picture)
        if ch == ' ':
            if inked:
                p.append('%s: ink where %r has a space' % (what, text))
            continue
        if not inked:
            p.append('%s: no ink for %r of %r' % (what, ch, text))
        known = glyphs.setdefault(ch, picture)
        if known != picture:
            p.append('%s: %r of %r drawn unlike elsewhere' % (what, ch, text))
    return p


def utilisation(frames, size):
    # Tenths of a per cent of 10 Mbit/s, at most 2^32 - 1.
    return min((frames * 12 + size) // 1240, 0xFFFFFFFF)


def check_scale_band(shot, left, right, middle_x, end_x, middle, end, zoom, glyphs):
    """The three scale labels under a graph (x from `left` to `right`) and
    the band they stand on: only their ink (colour 0) on colour 4."""
    problems = small_label_glyphs(shot, left, 431, '0', glyphs, 'scale label')
    problems += small_label_glyphs(shot, middle_x, 431, middle, glyphs, 'scale label')
    problems += small_label_glyphs(shot, end_x, 431, end, glyphs, 'scale label')
    inked = [(left, left + 5), (middle_x, middle_x + 6 * len(middle) - 1),
             (end_x, end_x + 6 * len(end) - 1)]
    for x in range(left, right + 1):
        allowed = {0, 4} if any(a <= x <= b for a, b in inked) else {4}
        column = {shot.at(x, y) for y in range(432, 443)}
        if not column <= allowed:
            problems.append('band under the graph at x=%d, zoom %d: colours %s' % (
                x, zoom, sorted(column)))
            break
    return problems


def check_labels_across(pairs, check_scale_labels):
    """Shots given as ZOOM:PATH, each checked by check_scale_labels(shot,
    zoom, glyphs); a character must look the same in all, and two characters
    must not look alike."""
    glyphs = {}
    problems = []
    for pair in pairs:
        zoom, path = pair.split(':', 1)
        problems += check_scale_labels(read_shot(path), int(zoom), glyphs)
    pictures = list(glyphs.values())
    if len(set(pictures)) != len(pictures):
        problems.append('different characters drawn alike: %s' % sorted(glyphs))
    return problems
