#!/usr/bin/env python3
"""The golden replay cases: headless lockstep replays whose files are compared
byte for byte with reviewed copies checked in under tests/replays/expected.

  replay_cases.py list
      prints the names of the cases in TESTLIST, one a line.
  replay_cases.py inputs DIR
      writes the generated captures that INPUTS lists into DIR.
  replay_cases.py run [CASE...]
      runs each case (every one when none is named) in its own scratch
      folder and compares what it left with expected/CASE; prints the first
      difference of each as a diff, exit 1 if any case differs.
  replay_cases.py regenerate [CASE...]
      runs each case (every one when none is named, and then removes the
      expected files of cases no longer listed) and writes what it left into
      expected/CASE, replacing what was there (review the change with git
      diff before committing it).

The environment names the program (TORMA), the folder of the generated
captures (REPLAY_INPUTS) and the folder the scratch folders go in
(REPLAY_WORK, one folder a case, emptied when the case starts and left for a
look afterwards); REPLAY_EXPECTED may name another folder of expected files
than expected/.

A line of TESTLIST is one case, its fields split as a shell splits words:

  NAME CAPTURE KEYS [ARGUMENT...]

CAPTURE is a sample capture of tests/captures or a generated one of INPUTS
(edge/gap.pcap), or "-" for none; "led:" before it replays a copy led in by
one broadcast frame 4 s before the first, so that a capture started one
second into the replay holds every frame of the capture whatever the
scheduling. The capture is given to the program by its file name in the
scratch folder. KEYS is the key script, or @NAME for the script in
keys/NAME. The arguments go on the command line after the fixed ones
(-r CAPTURE --speed lockstep --display none --clock 2024-05-21T09:05:07);
an argument VAR=VALUE sets a variable of the environment instead (TZ is UTC
and LC_ALL C.UTF-8, so that standard output is UTF-8, unless one does) and
+PATH copies files/PATH (or PATH of the generated inputs) into the scratch
folder first, under the last part of its name.

What a case leaves is every file of its scratch folder but the capture and
the files copied in that it did not change, and stdout, stderr and code (its
exit code). In a text dump of a measurement screen the idle-pass figure
(columns 70-77 of row 6, the passes of the program's loop in the last
second, which depends on the machine's load) is replaced by asterisks before
it is compared or kept. A file larger than LARGE bytes is kept as
NAME.sha256 (its SHA-256 and size) instead. A screenshot (shot:NAME.png) is
kept as NAME.png.sha256, the SHA-256 of its palette indices row by row with
the idle-pass cells left out (set to 255), which does not depend on how
libpng compresses.
"""
import difflib
import hashlib
import os
import shlex
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, '..', '..'))
SAMPLES = os.path.join(SOURCE, 'tests', 'captures')
EXPECTED = os.environ.get('REPLAY_EXPECTED') or os.path.join(HERE, 'expected')
FIXED = ['--speed', 'lockstep', '--display', 'none', '--clock', '2024-05-21T09:05:07']
TIMEOUT = 300
LARGE = 64 * 1024
IDLE_ROW, IDLE_FIRST, IDLE_LAST = 6, 70, 77
IDLE_LABEL = 'CPU空き'
# Files written in Shift-JIS with CR LF, shown decoded in a diff.
SJIS_SUFFIXES = ('.ALG', '.FLG', '.INI')

sys.dont_write_bytecode = True  # the helpers' folders stay as checked out
sys.path.insert(0, os.path.join(SOURCE, 'tests', 'support'))
sys.path.insert(0, os.path.join(SOURCE, 'tools'))


def table_lines(name):
    """The fields of each line of a table file, comments and blank lines left out."""
    rows = []
    with open(os.path.join(HERE, name), encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            fields = shlex.split(line, comments=True)
            if fields:
                rows.append((number, fields))
    return rows


def cases():
    found = {}
    for number, fields in table_lines('TESTLIST'):
        if len(fields) < 3:
            sys.exit('TESTLIST:%d: want NAME CAPTURE KEYS [ARGUMENT...]' % number)
        if fields[0] in found:
            sys.exit('TESTLIST:%d: a second case named %s' % (number, fields[0]))
        found[fields[0]] = fields[1:]
    return found


def make_inputs(folder):
    os.makedirs(folder, exist_ok=True)
    for number, fields in table_lines('INPUTS'):
        out, tool, args = fields[0], fields[1], fields[2:]
        tool = os.path.join(SOURCE, tool if '/' in tool else os.path.join('tools', tool))
        command = [sys.executable, tool, out] + args
        if not os.path.splitext(out)[1]:
            os.makedirs(os.path.join(folder, out), exist_ok=True)  # a folder of inputs
        done = subprocess.run(command, cwd=folder, stdout=subprocess.DEVNULL)
        if done.returncode != 0:
            sys.exit('INPUTS:%d: %s failed' % (number, ' '.join(command)))


def capture_path(name):
    sample = os.path.join(SAMPLES, name)
    if os.path.exists(sample):
        return sample
    inputs = os.environ.get('REPLAY_INPUTS', '')
    generated = os.path.join(inputs, name)
    if inputs and os.path.exists(generated):
        return generated
    sys.exit('no capture %s in %s or in REPLAY_INPUTS (%s)' % (name, SAMPLES, inputs or 'unset'))


def fixture_path(name):
    kept = os.path.join(HERE, 'files', name)
    if os.path.exists(kept):
        return kept
    generated = os.path.join(os.environ.get('REPLAY_INPUTS', ''), name)
    if os.path.exists(generated):
        return generated
    sys.exit('no file %s in %s or in REPLAY_INPUTS' % (name, os.path.join(HERE, 'files')))


def write_led_copy(source, target):
    from capture_file import read_capture, NS
    from make_edge_captures import pcap_bytes
    link, frames = read_capture(source)
    lead = (b'\xff' * 6 + bytes.fromhex('020000000099') + b'\x90\x00' + bytes(46), 60)
    with open(target, 'wb') as f:
        f.write(pcap_bytes([(frames[0][0] - 4 * NS,) + lead] + frames, link=link))


def key_script(field):
    if field.startswith('@'):
        with open(os.path.join(HERE, 'keys', field[1:]), encoding='utf-8') as f:
            return ' '.join(shlex.split(f.read(), comments=True))
    return field


def run_case(name, fields):
    """Runs a case in its scratch folder; returns the folder and the names
    of the files it left (relative to the folder)."""
    capture, keys, arguments = fields[0], key_script(fields[1]), fields[2:]
    work = os.path.join(os.environ.get('REPLAY_WORK') or os.path.join(os.getcwd(), 'replays'),
                        name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = {variable: value for variable, value in os.environ.items()
           if not variable.startswith(('LC_', 'LANG')) and 'DISPLAY' not in variable}
    env.update(TZ='UTC', LC_ALL='C.UTF-8')
    command = [os.environ['TORMA']]
    copied = {}
    left_out = set()
    if capture != '-':
        led = capture.startswith('led:')
        source = capture_path(capture[4:] if led else capture)
        local = os.path.basename(source)
        if led:
            write_led_copy(source, os.path.join(work, local))
        else:
            os.symlink(source, os.path.join(work, local))
        left_out.add(local)
        command += ['-r', local]
    command += FIXED + ['--keys', keys]
    for argument in arguments:
        if argument.startswith('+'):
            local = os.path.join(work, os.path.basename(argument[1:]))
            shutil.copy(fixture_path(argument[1:]), local)
            copied[os.path.basename(local)] = open(local, 'rb').read()
        elif '=' in argument and not argument.startswith(('-', '/')):
            variable, value = argument.split('=', 1)
            env[variable] = value
        else:
            command.append(argument)
    with open(os.path.join(work, 'stdout'), 'wb') as out, \
            open(os.path.join(work, 'stderr'), 'wb') as err:
        try:
            code = subprocess.run(command, cwd=work, env=env, stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=err, timeout=TIMEOUT).returncode
        except subprocess.TimeoutExpired:
            code = 'timeout after %d s' % TIMEOUT
    with open(os.path.join(work, 'code'), 'w') as f:
        f.write('%s\n' % code)
    left = []
    for file in sorted(os.listdir(work)):
        path = os.path.join(work, file)
        if file in left_out or not os.path.isfile(path):
            continue
        if file in copied and open(path, 'rb').read() == copied[file]:
            continue
        left.append(file)
    return work, left


def masked(name, data):
    """A text dump of a measurement screen without its idle-pass figure."""
    if not name.endswith('.txt'):
        return data
    try:
        lines = data.decode('utf-8').split('\n')
    except UnicodeDecodeError:
        return data
    if len(lines) < IDLE_ROW or IDLE_LABEL not in lines[IDLE_ROW - 1]:
        return data
    from sjis_text import cells
    row = cells(lines[IDLE_ROW - 1])
    row += [' '] * (IDLE_LAST - len(row))
    row[IDLE_FIRST - 1:IDLE_LAST] = ['*'] * (IDLE_LAST - IDLE_FIRST + 1)
    lines[IDLE_ROW - 1] = ''.join(row)
    return '\n'.join(lines).encode('utf-8')


def shot_digest(path):
    from screen_shot import read_shot
    shot = read_shot(path)
    pixels = bytearray(shot.pixels)
    for y in range(19 * (IDLE_ROW - 1), 19 * IDLE_ROW):
        start = y * shot.width + 8 * (IDLE_FIRST - 1)
        pixels[start:y * shot.width + 8 * IDLE_LAST] = b'\xff' * (8 * (IDLE_LAST - IDLE_FIRST + 1))
    return ('%s  %dx%d palette indices\n' % (hashlib.sha256(pixels).hexdigest(), shot.width,
                                             shot.height)).encode()


def kept_form(name, data, path):
    """The file name and bytes a left file is kept as."""
    if name.endswith('.png'):
        return name + '.sha256', shot_digest(path)
    data = masked(name, data)
    if len(data) > LARGE:
        return name + '.sha256', ('%s  %d\n' % (hashlib.sha256(data).hexdigest(),
                                                len(data))).encode()
    return name, data


def left_files(work, left):
    kept = {}
    for file in left:
        path = os.path.join(work, file)
        name, data = kept_form(file, open(path, 'rb').read(), path)
        kept[name] = data
    return kept


def expected_files(name):
    folder = os.path.join(EXPECTED, name)
    if not os.path.isdir(folder):
        return None
    return {file: open(os.path.join(folder, file), 'rb').read()
            for file in sorted(os.listdir(folder))}


def readable(name, data):
    if name.endswith(SJIS_SUFFIXES):
        text = data.decode('cp932', errors='replace')
    else:
        text = data.decode('utf-8', errors='replace')
    return [line + '\n' for line in text.replace('\r\n', '\u240d\n').split('\n')]


def show_difference(name, want, got):
    """A diff of one file, or where two binary files part."""
    if name.endswith('.sha256') or b'\0' in want + got:
        at = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want),
                                                                                 len(got)))
        if name.endswith('.sha256'):
            print('  %s: expected %s  %*s got      %s' % (name, want.decode(), len(name), '',
                                                   got.decode()), end='')
        else:
            print('  %s: %d bytes expected, %d got, first difference at byte %d' %
                  (name, len(want), len(got), at))
        return
    diff = difflib.unified_diff(readable(name, want), readable(name, got),
                                'expected/' + name, 'got/' + name, n=2)
    lines = list(diff)
    for line in lines[:60]:
        print('  ' + line, end='' if line.endswith('\n') else '\n')
    if len(lines) > 60:
        print('  ... %d more lines of diff' % (len(lines) - 60))


def check(name, fields):
    want = expected_files(name)
    work, left = run_case(name, fields)
    got = left_files(work, left)
    if want is None:
        print('FAIL %s: no expected files in %s (tests/replays/regenerate.sh %s writes them)' %
              (name, os.path.join(EXPECTED, name), name))
        return False
    missing = sorted(set(want) - set(got))
    extra = sorted(set(got) - set(want))
    differing = [file for file in sorted(set(want) & set(got)) if want[file] != got[file]]
    if not (missing or extra or differing):
        print('ok %s: %d files' % (name, len(want)))
        return True
    print('FAIL %s (files of the run in %s):' % (name, work))
    if missing:
        print('  expected but not written: ' + ' '.join(missing))
    if extra:
        print('  written but not expected: ' + ' '.join(extra))
    if differing:
        print('  differing: ' + ' '.join(differing))
        # The exit code and standard error first: they often say why the rest differs.
        first = sorted(differing, key=lambda f: (f not in ('code', 'stderr'), f))[0]
        show_difference(first, want[first], got[first])
    print('  (a change meant to change this: tests/replays/regenerate.sh BUILD %s)' % name)
    return False


def regenerate(name, fields):
    work, left = run_case(name, fields)
    folder = os.path.join(EXPECTED, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for file, data in left_files(work, left).items():
        with open(os.path.join(folder, file), 'wb') as f:
            f.write(data)
    code = open(os.path.join(work, 'code')).read().strip()
    print('%s: %d files%s' % (name, len(os.listdir(folder)),
                              '' if code == '0' else ', exit code ' + code))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    verb, names = sys.argv[1], sys.argv[2:]
    if verb == 'inputs' and len(names) == 1:
        make_inputs(names[0])
        return 0
    table = cases()
    if verb == 'list':
        print('\n'.join(table))
        return 0
    for name in names:
        if name not in table:
            sys.exit('no case %s in TESTLIST' % name)
    if verb == 'run':
        results = [check(name, table[name]) for name in names or list(table)]
        return 0 if all(results) else 1
    if verb == 'regenerate':
        for name in names or list(table):
            regenerate(name, table[name])
        if not names:
            for stale in sorted(set(os.listdir(EXPECTED)) - set(table)):
                shutil.rmtree(os.path.join(EXPECTED, stale))
                print('%s: no such case any more, its expected files removed' % stale)
        return 0
    sys.exit(__doc__)


if __name__ == '__main__':
    sys.exit(main())
