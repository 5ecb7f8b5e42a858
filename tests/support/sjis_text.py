"""Shift-JIS text for the program tests: the name files as the system reads
them, and the screen's text dumps cell by cell.

config_lines(path) -> the token lists of a name file (HOSTS, NODE.INI,
VENDOR.INI): Shift-JIS bytes, carriage returns dropped, Ctrl-Z ends the file;
"#" or ";" starts a comment, a line keeps at most 127 bytes, tokens are split
at spaces and tabs; tokens are bytes. A missing file has no lines.

dump_lines(path) -> the lines of a text dump (UTF-8, one a screen row);
cells(line) -> its cells, a character taking as many as its Shift-JIS bytes;
cell_text(lines, column, row, count) -> the text of `count` cells.
"""


def text_lines(data):
    """The lines of a text file's bytes, up to Ctrl-Z, without CR or LF."""
    return data.split(b'\x1a')[0].replace(b'\r', b'').split(b'\n')


def config_lines(path):
    try:
        data = open(path, 'rb').read()
    except OSError:
        return []
    lines = []
    for raw in text_lines(data):
        stored = bytearray()
        for byte in raw:
            if byte in b'#;' or len(stored) == 127:
                break
            stored.append(byte)
        tokens = bytes(stored).replace(b'\t', b' ').split()
        if tokens:
            lines.append(tokens)
    return lines


def dump_lines(path):
    return open(path, encoding='utf-8').read().split('\n')


def cells(line):
    """The text cells of a dump line: a double-byte character takes two (the
    second cell an empty string)."""
    out = []
    for ch in line:
        out.append(ch)
        out.extend([''] * (len(ch.encode('cp932')) - 1))
    return out


def cell_text(lines, column, row, count):
    """`count` cells of a text dump from (column, row), spaces past its end."""
    line = cells(lines[row - 1]) if row <= len(lines) else []
    line += [' '] * (column + count)
    return ''.join(line[column - 1:column - 1 + count])
