#!/usr/bin/env python3
"""The metrics endpoint from outside, against the real program.

Usage: metrics_checks.py CHECK   (CHECK: bad-input, scrape, modes, flood, slow, web-config,
                                  prometheus, prometheus-tls)

Every wait is for a condition, with a generous timeout, never for a time:
the machine may be loaded or the program built with sanitizers. Ports are
free ones the kernel hands out; a start that finds its port taken meanwhile
is tried again on another. Everything is written in a scratch folder that is
removed at the end, and every process started is ended.
"""
import base64
import ctypes
import http.client
import json
import os
import re
import shutil
import signal
import socket
import ssl
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ['TORMA_SOURCE_DIR']
TORMA = os.environ['TORMA']
sys.path.insert(0, os.path.join(SOURCE, 'tests', 'support'))
sys.path.insert(0, os.path.join(SOURCE, 'tests', 'analysis'))
from capture_file import read_capture, replay_seconds  # noqa: E402
from expected_alg import measure  # noqa: E402

# Prometheus, unpacked into the build folder by tools/setup.sh (never
# installed: its package would set up and start a service of its own).
PROMETHEUS = os.path.join(os.environ.get('TORMA_BUILD_DIR', ''), 'packages', 'prometheus', 'usr',
                          'bin', 'prometheus')
TIMEOUT = 300  # seconds for any one condition: far beyond a loaded machine
PROTOCOLS = {'IP': 2, 'ARP': 3, 'IPX': 4, 'AppleTalk': 5, 'NetBEUI': 6, 'IEEE802.3': 0, 'Other': 7}
SIZES = ['64', '128', '256', '512', '1024', '1514', 'over']

failures = []
children = []


def fail(text):
    print('FAIL: ' + text)
    failures.append(text)


def check(got, want, what):
    if got != want:
        fail('%s: got %r, want %r' % (what, got, want))


def wait_for(condition, what, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise SystemExit('FAIL: timed out waiting for ' + what)
        time.sleep(0.1)


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def http_get(port, path='/metrics', method='GET', timeout=30):
    """(status, headers, body), or None when nothing answers."""
    try:
        c = http.client.HTTPConnection('127.0.0.1', port, timeout=timeout)
        c.request(method, path)
        r = c.getresponse()
        body = r.read()
        c.close()
        return r.status, dict(r.getheaders()), body
    except (OSError, http.client.HTTPException):
        return None


def parse_metrics(text):
    """{(name, frozenset of label pairs): value} of a scrape."""
    series = {}
    for line in text.splitlines():
        if not line or line.startswith('#'):
            continue
        m = re.match(r'^([a-z_]+)\{(.*)\} (\S+)$', line)
        if not m:
            fail('series line without labels: %r' % line)
            continue
        labels = frozenset(re.findall(r'(\w+)="((?:[^"\\]|\\.)*)"', m.group(2)))
        series[(m.group(1), labels)] = float(m.group(3))
    return series


def value(series, name, **labels):
    for (n, pairs), v in series.items():
        if n == name and all((k, w) in pairs for k, w in labels.items()):
            return v
    return None


def start_torma(args, cwd, keys, port=None, on_retry=None, host='127.0.0.1'):
    """Starts the program with --metrics on `port` or a free one of `host`
    (and with the key script `keys` unless it is None); returns (process,
    port) once the endpoint answers. When the port was taken meanwhile,
    `on_retry` learns the next one tried before it is."""
    for attempt in range(10):
        if attempt > 0 or port is None:
            port = free_port()
            if attempt > 0 and on_retry:
                on_retry(port)
        out = open(os.path.join(cwd, 'stdout'), 'wb')
        err = open(os.path.join(cwd, 'stderr'), 'wb')
        p = subprocess.Popen([TORMA] + args + ['--display', 'none', '--metrics',
                                               '%s:%d' % (host, port)] +
                             ([] if keys is None else ['--keys', keys]),
                             cwd=cwd, stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        children.append(p)

        def up():
            if p.poll() is not None:
                return 'ended'
            # Up once the source is named: /metrics answers 503 before.
            r = http_get(port, '/metrics', timeout=5)
            return 'up' if r is not None and r[0] == 200 else None
        state = wait_for(up, 'the metrics endpoint')
        if state == 'up':
            return p, port
        with open(os.path.join(cwd, 'stderr')) as f:
            reason = f.read()
        if 'in use' not in reason:
            raise SystemExit('FAIL: the program ended at start: %s' % reason)
    raise SystemExit('FAIL: no free port found')


def end(p, sig=signal.SIGINT):
    if p.poll() is None:
        p.send_signal(sig)
    try:
        return p.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        p.kill()
        return p.wait()


def make_capture(path, frames, stations, rate):
    subprocess.run([sys.executable, os.path.join(SOURCE, 'tools', 'make_large_capture.py'), path,
                    str(frames), str(stations), str(rate)], check=True)
    link, held = read_capture(path)
    seconds, _ = replay_seconds(held)
    return measure(held, seconds)


def check_counts(series, m, what):
    """The run's counters against the independent count of the capture."""
    check(value(series, 'torma_frames_total'), float(m.total), what + ': torma_frames_total')
    for name, element in PROTOCOLS.items():
        check(value(series, 'torma_protocol_frames_total', protocol=name), float(m.protocol[element]),
              '%s: protocol %s' % (what, name))
    check(value(series, 'torma_snap_frames_total'), float(m.protocol[1]), what + ': SNAP')
    for i, name in enumerate(SIZES):
        check(value(series, 'torma_size_frames_total', size=name), float(m.size[i]),
              '%s: size %s' % (what, name))


# --- bad input -------------------------------------------------------------

def run_bad(value_text, what):
    p = subprocess.run([TORMA, '--driver', 'demo', '--display', 'none', '--metrics', value_text,
                        '--keys', 'F8'], capture_output=True, timeout=TIMEOUT,
                       stdin=subprocess.DEVNULL)
    check(p.returncode, 255, what + ': exit code')
    lines = p.stderr.decode(errors='replace').splitlines()
    check(len(lines), 1, what + ': lines on standard error %r' % lines)
    check(p.stdout, b'', what + ': standard output (nothing before the screens)')
    return lines[0] if lines else ''


def check_bad_input(scratch):
    for text in ['0', '65536', '99999', '-1', 'abc', '80x', '', ':', '127.0.0.1:', ':80',
                 '1.2.3:80', '256.1.1.1:80', '::1:80', '[::1]', '[::1]80', '[nonsense]:80',
                 'host.example:80', 'localhost.:80']:
        run_bad(text, 'value %r' % text)
    # A port some other socket listens on.
    with socket.socket() as holder:
        holder.bind(('127.0.0.1', 0))
        holder.listen(1)
        port = holder.getsockname()[1]
        line = run_bad('127.0.0.1:%d' % port, 'port in use')
        if 'in use' not in line:
            fail('port in use: the line does not say so: %r' % line)
        run_bad(str(port), 'port in use, address left out')
    # An address of no interface here: checked first, as some machine may
    # have it.
    try:
        with socket.socket() as s:
            s.bind(('192.0.2.1', 0))
        print('note: 192.0.2.1 is an address of this machine; not tried')
    except OSError:
        run_bad('192.0.2.1:%d' % free_port(), 'an address of no interface')
    # An IPv6 address in brackets, where this machine has IPv6 loopback.
    try:
        with socket.socket(socket.AF_INET6) as s:
            s.bind(('::1', 0))
            port6 = s.getsockname()[1]
    except OSError:
        print('note: no IPv6 loopback here; [::1] not tried')
        return
    err6 = open(os.path.join(scratch, 'stderr6'), 'wb')
    p = subprocess.Popen([TORMA, '--driver', 'demo', '--display', 'none', '--metrics',
                          '[::1]:%d' % port6, '--keys', 'wait:100000'], cwd=scratch,
                         stdout=subprocess.DEVNULL, stderr=err6, stdin=subprocess.DEVNULL)
    children.append(p)

    def answered6():
        if p.poll() is not None:
            return 'ended'
        try:
            c = http.client.HTTPConnection('::1', port6, timeout=5)
            c.request('GET', '/metrics')
            r = c.getresponse()
            r.read()
            return 'answered' if r.status == 200 else None
        except (OSError, http.client.HTTPException):
            return None
    state = wait_for(answered6, 'the endpoint on [::1]')
    if state != 'answered':
        with open(os.path.join(scratch, 'stderr6')) as f:
            reason = f.read()
        if 'in use' not in reason:  # else the port was taken meanwhile
            fail('the endpoint on [::1] did not start: %s' % reason)
    else:
        check(end(p), 3, 'exit code after the break, [::1]')


# --- a scrape of the demo source ---------------------------------------------

def check_scrape(scratch):
    p, port = start_torma(['--driver', 'demo'], scratch, 'F2 F1 wait:100000 F1 F8 F8')

    def stepped():
        r = http_get(port)
        if r is None or r[0] != 200:
            return None
        s = parse_metrics(r[2].decode())
        running = value(s, 'torma_measurement_running', mode='analysis')
        return r if running == 1 and value(s, 'torma_measurement_seconds') >= 3 else None
    status, headers, body = wait_for(stepped, 'three analysis seconds of the demo')
    check(headers.get('Content-Type'), 'text/plain; version=0.0.4; charset=utf-8', 'content type')
    with open(os.path.join(scratch, 'scrape.txt'), 'wb') as f:
        f.write(body)
    lint = subprocess.run([server_program('promtool') or 'promtool', 'check', 'metrics'], input=body,
                          capture_output=True)
    check(lint.returncode, 0, 'promtool check metrics (%s)' % (lint.stdout + lint.stderr).decode())

    text = body.decode()
    series = parse_metrics(text)
    for (name, labels) in series:
        if ('source', 'demo') not in labels:
            fail('%s without source="demo"' % name)
    families = set(n for n, _ in series)
    for name in families:
        if '# HELP %s ' % name not in text or '# TYPE %s ' % name not in text:
            fail('%s without HELP or TYPE' % name)
    for name in ['torma_frames_total', 'torma_bytes_total', 'torma_receive_errors_total',
                 'torma_frames_lost_total', 'torma_protocol_frames_total',
                 'torma_snap_frames_total', 'torma_size_frames_total', 'torma_utilisation_ratio',
                 'torma_frames_per_second', 'torma_stations', 'torma_measurement_running',
                 'torma_measurement_seconds', 'torma_build_info',
                 'torma_link_bytes_per_second']:
        if name not in families:
            fail('no %s' % name)
    check(value(series, 'torma_build_info', version='0.54'), 1.0, 'build info')
    check(value(series, 'torma_measurement_running', mode='monitor'), 0.0, 'monitor not running')
    if not value(series, 'torma_frames_total') > 0 or not value(series, 'torma_stations') > 0:
        fail('the demo segment shows no frames or no stations')
    # A later scrape: the counters only grow.
    again = wait_for(lambda: (lambda r: r if r and r[0] == 200 else None)(http_get(port)),
                     'a second scrape')
    later = parse_metrics(again[2].decode())
    for key, v in series.items():
        if key[0].endswith('_total') and later.get(key, -1) < v:
            fail('%s went down from %s to %s' % (key, v, later.get(key)))

    # What else is asked for is refused.
    for method, path, want in [('HEAD', '/metrics', 200), ('GET', '/', 200),
                               ('POST', '/metrics', 405), ('PUT', '/', 405),
                               ('DELETE', '/metrics', 405), ('GET', '/metrics/x', 404),
                               ('GET', '/index.html', 404), ('POST', '/nothing', 404)]:
        r = http_get(port, path, method)
        check(r and r[0], want, '%s %s' % (method, path))
    r = http_get(port, '/')
    if r is None or b'href="/metrics"' not in r[2]:
        fail('the page at / does not link /metrics')
    check(end(p), 3, 'exit code after the break')


# --- counters over measurements of both modes ----------------------------------

def check_modes(scratch):
    """An analysis measurement of the first seconds of a capture, then a
    monitor measurement of the rest, in lockstep: the run's counters hold
    every frame and byte of the capture, the protocol and size classes those
    of the analysis."""
    capture = os.path.join(scratch, 'modes.pcap')
    m = make_capture(capture, 6000, 50, 1000)
    _, held = read_capture(capture)
    wire_bytes = sum(min(wire, 65535) for _, _, wire in held)
    p, port = start_torma(['-r', capture, '--speed', 'lockstep'], scratch,
                          'F2 F1 wait:2 F1 F8 F1 F1 eof F1 wait:100000 F8 F8')

    def ended():
        r = http_get(port)
        if r is None or r[0] != 200:
            return None
        s = parse_metrics(r[2].decode())
        done = value(s, 'torma_measurement_running', mode='monitor') == 0 and \
            value(s, 'torma_measurement_seconds') > 0 and \
            value(s, 'torma_frames_total') >= m.total
        return s if done else None
    series = wait_for(ended, 'the monitor measurement of the rest to end')
    check(value(series, 'torma_frames_total'), float(m.total), 'frames of both measurements')
    check(value(series, 'torma_bytes_total'), float(wire_bytes), 'bytes of both measurements')
    analysed = sum(value(series, 'torma_protocol_frames_total', protocol=n) for n in PROTOCOLS)
    sized = sum(value(series, 'torma_size_frames_total', size=n) for n in SIZES)
    check(sized, analysed, 'size classes against protocol classes')
    if not 0 < analysed < m.total:
        fail('the analysis measurement counted %s of %s frames' % (analysed, m.total))
    check(end(p), 3, 'exit code after the break')


def check_run(scratch):
    """--run: the measurement runs from start-up, so the counters grow
    without a key; the endpoint takes localhost:PORT; the link's speed is a
    gauge of its own; SIGTERM saves the measurement and ends with 0."""
    p, port = start_torma(['--driver', 'demo', '--run', 'analysis', '--link-speed', '100M'],
                          scratch, None, host='localhost')

    def counting():
        r = http_get(port)
        if r is None or r[0] != 200:
            return None
        s = parse_metrics(r[2].decode())
        done = value(s, 'torma_measurement_running', mode='analysis') == 1 and \
            value(s, 'torma_frames_total') > 0 and value(s, 'torma_measurement_seconds') > 0
        return s if done else None
    series = wait_for(counting, 'the measurement started by --run to count frames')
    check(value(series, 'torma_link_bytes_per_second'), 12500000.0, 'link speed of 100M')
    check(end(p, signal.SIGTERM), 0, 'exit code after SIGTERM')
    with open(os.path.join(scratch, 'stdout'), encoding='utf-8') as f:
        wrote = [line for line in f if line.startswith('wrote ')]
    check(len(wrote), 1, 'wrote lines after SIGTERM')


# --- a flood while a replay runs ---------------------------------------------

def flood(port, stop, answered):
    """Parallel, oversized, stalled and malformed requests until `stop`;
    `answered` collects the status of each plain scrape that got an answer."""
    big = 'x' * (256 * 1024)

    def scrape():
        r = http_get(port, timeout=5)
        if r is not None:
            answered.append(r[0])

    def raw(data, hold=0.0):
        try:
            with socket.create_connection(('127.0.0.1', port), timeout=5) as s:
                s.sendall(data)
                if hold:
                    time.sleep(hold)
                s.settimeout(5)
                while s.recv(65536):
                    pass
        except OSError:
            pass

    def reset():
        # Asks and goes away at once with a reset, while the answer is written.
        try:
            s = socket.create_connection(('127.0.0.1', port), timeout=5)
            s.sendall(b'GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n')
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
            s.close()
        except OSError:
            pass

    kinds = [
        scrape,
        reset,
        lambda: raw(b'GET /metrics HTTP/1.1\r\nHost: x\r\nX-Big: ' + big.encode() + b'\r\n\r\n'),
        lambda: raw(b'GET /' + big.encode() + b' HTTP/1.1\r\nHost: x\r\n\r\n'),
        lambda: raw(b'POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 10000000\r\n\r\n' +
                    big.encode() * 4),
        lambda: raw(b'GET /metr', hold=2.0),  # stalls in the middle of its request
        lambda: raw(os.urandom(4096)),
        lambda: raw(b'GET /metrics HTTP/1.1\r\nHost: x\r\n' + b'A: b\r\n' * 20000 + b'\r\n'),
    ]

    def worker(i):
        while not stop.is_set():
            kinds[i % len(kinds)]()

    threads = [threading.Thread(target=worker, args=(i,), daemon=True) for i in range(28)]
    for t in threads:
        t.start()
    return threads


def check_flood(scratch):
    capture = os.path.join(scratch, 'flood.pcap')
    make_capture(capture, 60000, 300, 3000)
    keys = 'wait:2 F2 F1 eof F1 F5 Enter F8 F8'
    reference = os.path.join(scratch, 'reference')
    os.mkdir(reference)
    r = subprocess.run([TORMA, '-r', capture, '--speed', 'lockstep', '--display', 'none',
                        '--keys', keys], cwd=reference, capture_output=True, timeout=TIMEOUT * 4,
                       stdin=subprocess.DEVNULL)
    check(r.returncode, 0, 'exit code of the replay without an endpoint')

    flooded = os.path.join(scratch, 'flooded')
    os.mkdir(flooded)
    p, port = start_torma(['-r', capture, '--speed', 'lockstep'], flooded, keys)
    stop = threading.Event()
    answered = []
    threads = flood(port, stop, answered)
    try:
        code = p.wait(timeout=TIMEOUT * 4)
    except subprocess.TimeoutExpired:
        code = end(p)
        fail('the replay under a flood did not end')
    stop.set()
    for t in threads:
        t.join(timeout=60)
    check(code, 0, 'exit code of the replay under a flood')
    print('note: %d scrapes answered during the flood, %d of them 200' %
          (len(answered), answered.count(200)))
    if any(status not in (200,) for status in answered):
        fail('scrapes answered with %s' % sorted(set(answered)))
    saved = sorted(f for f in os.listdir(reference) if f.endswith('.ALG'))
    check(sorted(f for f in os.listdir(flooded) if f.endswith('.ALG')), saved, 'files saved')
    for name in saved:
        with open(os.path.join(reference, name), 'rb') as a, \
                open(os.path.join(flooded, name), 'rb') as b:
            if a.read() != b.read():
                fail('%s under a flood differs from the replay without one' % name)



# --- slow clients ------------------------------------------------------------

SLOW_HEAD = b'GET /metrics HTTP/1.1\r\nHost: x\r\nX-Slow: ' + b'a' * 400 + b'\r\n\r\n'


class SlowClients:
    """Clients that each send a request's head a byte every half second from
    their own source address, and connect again when the endpoint closes
    them: every one of them is always holding, or trying for, a connection."""

    def __init__(self, port, sources):
        self.port = port
        self.sources = sources
        self.stop = threading.Event()
        self.settled = [False] * len(sources)  # has held a connection or been refused
        self.closed_by_server = 0
        self.closed = [False] * len(sources)  # closed by the endpoint at least once
        self.answered = 0  # heads sent whole and answered: there should be none
        self.longest_held = 0.0
        self.thread = threading.Thread(target=self.run, daemon=True)

    def connect(self, i):
        try:
            s = socket.socket()
            s.bind((self.sources[i], 0))
            s.settimeout(2)
            s.connect(('127.0.0.1', self.port))
            s.setblocking(False)
            return [s, 0, time.monotonic()]
        except OSError:
            self.settled[i] = True
            return None

    def run(self):
        held = [None] * len(self.sources)
        while not self.stop.is_set():
            for i in range(len(self.sources)):
                if held[i] is None:
                    held[i] = self.connect(i)
                    continue
                s, sent, since = held[i]
                try:
                    data = s.recv(4096)
                    gone = data == b''
                    if data:
                        self.answered += 1
                        gone = True
                except BlockingIOError:
                    gone = False
                except OSError:
                    gone = True
                if not gone and sent < len(SLOW_HEAD):
                    try:
                        s.send(SLOW_HEAD[sent:sent + 1])
                        held[i][1] = sent + 1
                        if sent + 1 >= 3:
                            self.settled[i] = True
                    except OSError:
                        gone = True
                if gone:
                    self.settled[i] = True
                    self.closed_by_server += 1
                    self.closed[i] = True
                    self.longest_held = max(self.longest_held, time.monotonic() - since)
                    s.close()
                    held[i] = None
            self.stop.wait(0.5)
        for h in held:
            if h:
                h[0].close()

    def __enter__(self):
        self.thread.start()
        wait_for(lambda: all(self.settled), 'every slow client to hold a connection or be refused')
        return self

    def __exit__(self, *args):
        self.stop.set()
        self.thread.join(timeout=60)


def timed_scrape(port, source, timeout=10):
    """(status, seconds) of one scrape from `source`; status None when none came."""
    start = time.monotonic()
    try:
        s = socket.create_connection(('127.0.0.1', port), timeout=timeout,
                                     source_address=(source, 0))
        c = http.client.HTTPConnection('127.0.0.1', port, timeout=timeout)
        c.sock = s
        c.request('GET', '/metrics')
        r = c.getresponse()
        r.read()
        c.close()
        return r.status, time.monotonic() - start
    except (OSError, http.client.HTTPException):
        return None, time.monotonic() - start


def check_slow(scratch):
    """100 clients that send their heads a byte at a time, from one address
    and then from a hundred, and a scrape from another address meanwhile:
    the scrape is answered, and every slow client is closed before its head
    is whole. The scrape's time is reported; only a scrape that takes more
    than 10 s, or none, fails."""
    p, port = start_torma(['--driver', 'demo'], scratch, 'wait:100000')
    # One client alone, sending its head a byte every half second: closed
    # long before the 200 s the head would take.
    one = SlowClients(port, ['127.0.0.3'])
    with one:
        wait_for(lambda: one.closed_by_server >= 1, 'the endpoint to close a slow client', 60)
    check(one.answered, 0, 'a slow client answered')
    print('note: a slow client alone was closed after %.1f s' % one.longest_held)
    groups = [('one address', ['127.0.0.2'] * 100),
              ('a hundred addresses', ['127.0.1.%d' % (i + 1) for i in range(100)])]
    for what, sources in groups:
        with SlowClients(port, sources) as slow:
            times = []
            for n in range(5):
                status, seconds = timed_scrape(port, '127.0.0.1')
                check(status, 200, 'a scrape among 100 slow clients from %s' % what)
                times.append(seconds)
            # Until the endpoint has closed every slow client, refused or
            # held, at least once: a held one for taking too long over its
            # head (400 bytes at two a second: 200 s).
            wait_for(lambda: all(slow.closed), 'the endpoint to close every slow client from %s'
                     % what)
        check(slow.answered, 0, 'slow clients from %s answered' % what)
        if slow.longest_held > 60:
            fail('a slow client from %s held its connection %.1f s' % (what, slow.longest_held))
        print('note: scrapes among 100 slow clients from %s: %s s (median %.4f s); slow clients '
              'closed %d times, the longest held %.1f s' %
              (what, ', '.join('%.4f' % t for t in times), statistics.median(times),
               slow.closed_by_server, slow.longest_held))
        if max(times) > 10:
            fail('a scrape among slow clients from %s took %.1f s' % (what, max(times)))
    check(end(p), 3, 'exit code after the break')

# --- TLS and basic authentication ----------------------------------------------

def bcrypt(password, cost=10):
    """A bcrypt hash of `password`, made by the C library's crypt."""
    lib = ctypes.CDLL('libcrypt.so.1')
    lib.crypt_gensalt.restype = ctypes.c_char_p
    lib.crypt.restype = ctypes.c_char_p
    setting = lib.crypt_gensalt(b'$2y$', cost, None, 0)
    return lib.crypt(password.encode(), setting).decode()


def openssl(*args, cwd):
    subprocess.run(['openssl'] + list(args), cwd=cwd, check=True, capture_output=True)


def make_certificates(folder):
    """A CA, a server certificate for 127.0.0.1 and a client certificate it
    signed, and a client certificate signed by no one the server knows."""
    os.makedirs(folder, exist_ok=True)
    key = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes']
    openssl('req', '-x509', *key, '-keyout', 'ca.key', '-out', 'ca.crt', '-days', '2',
            '-subj', '/CN=torma test CA', cwd=folder)
    with open(os.path.join(folder, 'server.ext'), 'w') as f:
        f.write('subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n')
    with open(os.path.join(folder, 'client.ext'), 'w') as f:
        f.write('extendedKeyUsage=clientAuth\n')
    for name in ['server', 'client']:
        openssl('req', *key, '-keyout', name + '.key', '-out', name + '.csr',
                '-subj', '/CN=torma test ' + name, cwd=folder)
        openssl('x509', '-req', '-in', name + '.csr', '-CA', 'ca.crt', '-CAkey', 'ca.key',
                '-CAcreateserial', '-days', '2', '-extfile', name + '.ext', '-out', name + '.crt',
                cwd=folder)
    openssl('req', '-x509', *key, '-keyout', 'stranger.key', '-out', 'stranger.crt', '-days', '2',
            '-subj', '/CN=stranger', '-addext', 'extendedKeyUsage=clientAuth', cwd=folder)


def readme_web_config():
    """The web configuration the README shows, and the password it names."""
    with open(os.path.join(SOURCE, 'README.md')) as f:
        readme = f.read()
    section = readme[readme.index('### TLS and basic authentication'):]
    block = re.search(r'```yaml\n(.*?)```', section, re.S).group(1)
    password = re.search(r"the password `([^`]+)`", section).group(1)
    return block, password


def curl(port, path='/metrics', scheme='https', user=None, cert=None, ca=None):
    """(curl's exit code, HTTP status or 0, headers) of one request."""
    args = ['curl', '-s', '-o', '/dev/null', '-D', '-', '-w', '%{http_code}', '--max-time', '30']
    if ca:
        args += ['--cacert', ca]
    if user:
        args += ['-u', user]
    if cert:
        args += ['--cert', cert + '.crt', '--key', cert + '.key']
    r = subprocess.run(args + ['%s://127.0.0.1:%d%s' % (scheme, port, path)], capture_output=True)
    out = r.stdout.decode(errors='replace')
    status = int(out[-3:]) if out[-3:].isdigit() else 0
    return r.returncode, status, out[:-3]


def start_with_web_config(scratch, config_path, ca=None, user=None, cert=None):
    """The demo source with the endpoint under `config_path`; (process, port)
    once a scrape with the given credentials is answered."""
    for attempt in range(10):
        port = free_port()
        err = open(os.path.join(scratch, 'stderr'), 'wb')
        p = subprocess.Popen([TORMA, '--driver', 'demo', '--display', 'none', '--metrics',
                              '127.0.0.1:%d' % port, '--metrics-web-config', config_path,
                              '--keys', 'F2 F1 wait:100000'], cwd=scratch,
                             stdout=subprocess.DEVNULL,
                             stderr=err, stdin=subprocess.DEVNULL)
        children.append(p)

        def up():
            if p.poll() is not None:
                return 'ended'
            scheme = 'https' if ca else 'http'
            return 'up' if curl(port, scheme=scheme, ca=ca, user=user, cert=cert)[1] == 200 \
                else None
        if wait_for(up, 'the endpoint under ' + config_path) == 'up':
            return p, port
        with open(os.path.join(scratch, 'stderr')) as f:
            reason = f.read()
        if 'in use' not in reason:
            raise SystemExit('FAIL: the program ended at start: %s' % reason)
    raise SystemExit('FAIL: no free port found')


def check_web_config(scratch):
    certs = os.path.join(scratch, 'certs')
    make_certificates(certs)
    ca = os.path.join(certs, 'ca.crt')
    client = os.path.join(certs, 'client')
    stranger = os.path.join(certs, 'stranger')

    # The README's example, beside the certificate and key it names.
    example, password = readme_web_config()
    readme_folder = os.path.join(scratch, 'readme')
    os.mkdir(readme_folder)
    for name in ['server.crt', 'server.key']:
        shutil.copy(os.path.join(certs, name), readme_folder)
    readme_config = os.path.join(readme_folder, 'web.yml')
    with open(readme_config, 'w') as f:
        f.write(example)
    promtool = server_program('promtool')
    if promtool is None:
        fail('no promtool to check the README\'s web configuration with')
    else:
        r = subprocess.run([promtool, 'check', 'web-config', readme_config], capture_output=True)
        check(r.returncode, 0, 'promtool check web-config of the README\'s example (%s)' %
              (r.stdout + r.stderr).decode(errors='replace').strip())
    user = re.search(r'basic_auth_users:\n\s+(\S+):', example).group(1)
    right = '%s:%s' % (user, password)
    p, port = start_with_web_config(readme_folder, 'web.yml', ca=ca, user=right)
    # Who gets what: (what, path, scheme, credentials, certificate, curl's
    # exit code, status).
    cases = [
        ('the user with the password', '/metrics', 'https', right, None, 0, 200),
        ('the page at /, with the password', '/', 'https', right, None, 0, 200),
        ('a wrong password', '/metrics', 'https', user + ':' + password + 'x', None, 0, 401),
        ('an empty password', '/metrics', 'https', user + ':', None, 0, 401),
        ('a user there is not', '/metrics', 'https', 'nobody:' + password, None, 0, 401),
        ('no credentials', '/metrics', 'https', None, None, 0, 401),
        ('no credentials at /', '/', 'https', None, None, 0, 401),
        ('another path, no credentials', '/x', 'https', None, None, 0, 401),
        ('plain HTTP to the TLS port', '/metrics', 'http', right, None, 52, 0),
    ]
    for what, path, scheme, credentials, cert, code, status in cases:
        got_code, got_status, headers = curl(port, path, scheme, credentials, cert, ca)
        check((got_code, got_status), (code, status), what)
        if status == 401 and 'WWW-Authenticate: Basic' not in headers:
            fail('%s: no WWW-Authenticate: Basic in %r' % (what, headers))
    # The time a refusal takes tells nothing of whether the user exists:
    # both go through bcrypt at the same cost. Shown, not judged.
    timings = {}
    for what, credentials in [('right', right), ('wrong password', user + ':nope'),
                              ('unknown user', 'nobody:nope')]:
        samples = []
        for _ in range(5):
            start = time.monotonic()
            curl(port, user=credentials, ca=ca)
            samples.append(time.monotonic() - start)
        timings[what] = statistics.median(samples)
    print('note: median time of a scrape over TLS, bcrypt cost %s: %s' % (
        re.search(r'\$2.\$(\d\d)\$', example).group(1),
        ', '.join('%s %.3f s' % kv for kv in timings.items())))
    check(end(p), 3, 'exit code after the break, README\'s configuration')

    # Client certificates: (client_auth_type, certificate, answered).
    for auth, cases in [('RequireAndVerifyClientCert', [(client, True), (None, False),
                                                         (stranger, False)]),
                        ('VerifyClientCertIfGiven', [(client, True), (None, True),
                                                      (stranger, False)]),
                        ('RequireAnyClientCert', [(client, True), (stranger, True),
                                                   (None, False)])]:
        folder = os.path.join(scratch, auth)
        os.mkdir(folder)
        config = os.path.join(folder, 'web.yml')
        with open(config, 'w') as f:
            f.write('tls_server_config:\n  cert_file: %s/server.crt\n  key_file: %s/server.key\n'
                    '  client_ca_file: %s\n  client_auth_type: %s\n' % (certs, certs, ca, auth))
        p, port = start_with_web_config(folder, config, ca=ca, cert=client)
        for cert, answered in cases:
            got_code, got_status, _ = curl(port, ca=ca, cert=cert)
            if (got_status == 200) != answered:
                fail('%s, %s certificate: curl %d, status %d' % (
                    auth, os.path.basename(cert) if cert else 'no', got_code, got_status))
        check(end(p), 3, 'exit code after the break, ' + auth)

    # Basic authentication over plain HTTP.
    folder = os.path.join(scratch, 'plain')
    os.mkdir(folder)
    with open(os.path.join(folder, 'web.yml'), 'w') as f:
        f.write('basic_auth_users:\n  scraper: %s\n' % bcrypt('s3cret:with colon', 4))
    p, port = start_with_web_config(folder, 'web.yml', user='scraper:s3cret:with colon')
    check(curl(port, scheme='http')[1], 401, 'plain HTTP without credentials')
    check(curl(port, scheme='http', user='scraper:s3cret')[1], 401, 'plain HTTP, a part of the '
          'password')
    check(end(p), 3, 'exit code after the break, basic authentication over HTTP')

    # Files that end the run at start, with one line that says why.
    bad = os.path.join(scratch, 'bad')
    os.mkdir(bad)
    for name in ['server.crt', 'server.key', 'client.key']:
        shutil.copy(os.path.join(certs, name), bad)
    tls = 'tls_server_config:\n  cert_file: server.crt\n  key_file: %s\n'
    for what, text, reason in [
            ('YAML that does not parse', 'tls_server_config: [\n', 'line 2'),
            ('an unknown key', 'tls_server_confg:\n  cert_file: server.crt\n', "unknown key"),
            ('a missing key file', 'tls_server_config:\n  cert_file: server.crt\n',
             'missing key_file'),
            ('a key file that is not there', tls % 'none.key', 'none.key: No such file'),
            ('a key of another certificate', tls % 'client.key', 'did not start'),
            ('a password in clear', 'basic_auth_users:\n  a: secret\n', 'not a bcrypt hash'),
            ('a TLS version there is not', tls % 'server.key' + '  min_version: TLS9\n',
             "unknown min_version 'TLS9'")]:
        with open(os.path.join(bad, 'web.yml'), 'w') as f:
            f.write(text)
        r = subprocess.run([TORMA, '--driver', 'demo', '--display', 'none', '--metrics',
                            '127.0.0.1:%d' % free_port(), '--metrics-web-config', 'web.yml',
                            '--keys', 'F8'], cwd=bad, capture_output=True, timeout=TIMEOUT,
                           stdin=subprocess.DEVNULL)
        lines = r.stderr.decode(errors='replace').splitlines()
        check(r.returncode, 255, what + ': exit code')
        check(len(lines), 1, what + ': lines on standard error %r' % lines)
        if lines and (not lines[0].startswith('torma: --metrics') or reason not in lines[0]):
            fail('%s: the line does not say %r: %r' % (what, reason, lines[0]))
        check(r.stdout, b'', what + ': standard output')
    r = subprocess.run([TORMA, '--driver', 'demo', '--display', 'none', '--metrics-web-config',
                        'web.yml', '--keys', 'F8'], cwd=bad, capture_output=True, timeout=TIMEOUT,
                       stdin=subprocess.DEVNULL)
    check((r.returncode, r.stderr.splitlines()[:1]),
          (255, [b'torma: --metrics-web-config needs --metrics']),
          'the web configuration without --metrics')


def check_prometheus_tls(scratch):
    """A real Prometheus scrapes the endpoint over TLS with basic auth."""
    if not os.access(PROMETHEUS, os.X_OK):
        print('SKIP: no prometheus unpacked in the build folder (tools/unpack_package.sh)')
        sys.exit(77)
    certs = os.path.join(scratch, 'certs')
    make_certificates(certs)
    run = os.path.join(scratch, 'run')
    os.mkdir(run)
    with open(os.path.join(run, 'web.yml'), 'w') as f:
        f.write('tls_server_config:\n  cert_file: %s/server.crt\n  key_file: %s/server.key\n'
                'basic_auth_users:\n  prometheus: %s\n' % (certs, certs, bcrypt('scrape me')))
    ca = os.path.join(certs, 'ca.crt')
    p, port = start_with_web_config(run, 'web.yml', ca=ca, user='prometheus:scrape me')
    config = os.path.join(scratch, 'prometheus.yml')
    data = os.path.join(scratch, 'prometheus-data')
    with open(config, 'w') as f:
        f.write('global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n'
                'scrape_configs:\n  - job_name: torma\n    scheme: https\n'
                '    tls_config:\n      ca_file: %s\n'
                '    basic_auth:\n      username: prometheus\n      password: scrape me\n'
                "    static_configs:\n      - targets: ['127.0.0.1:%d']\n"
                '  - job_name: torma-no-password\n    scheme: https\n'
                '    tls_config:\n      ca_file: %s\n'
                "    static_configs:\n      - targets: ['127.0.0.1:%d']\n" % (ca, port, ca, port))
    server, server_port = start_prometheus(scratch, config, data)
    try:
        wait_for(lambda: prometheus_query(server_port, 'torma_frames_total{job="torma"} > 0'),
                 'Prometheus to scrape the demo over TLS')
        check(scalar(prometheus_query(server_port, 'up{job="torma"}')), 1.0,
              'the target with the password is up')
        wait_for(lambda: prometheus_query(server_port, 'up{job="torma-no-password"}'),
                 'Prometheus to try the target without the password')
        check(scalar(prometheus_query(server_port, 'up{job="torma-no-password"}')), 0.0,
              'the target without the password is down')
        check(end(p), 3, 'exit code after the break')
    finally:
        end(server, signal.SIGTERM)
        shutil.rmtree(data, ignore_errors=True)


# --- a real Prometheus server -------------------------------------------------

def server_program(name):
    """A program of the Prometheus package unpacked into the build folder,
    else one on the PATH; None when there is neither."""
    unpacked = os.path.join(os.path.dirname(PROMETHEUS), name)
    return unpacked if os.access(unpacked, os.X_OK) else shutil.which(name)


def prometheus_query(port, expr):
    url = 'http://127.0.0.1:%d/api/v1/query?%s' % (port, urllib.parse.urlencode({'query': expr}))
    try:
        with urllib.request.urlopen(url, timeout=30) as f:
            answer = json.load(f)
    except (OSError, ValueError):
        return None
    if answer.get('status') != 'success':
        return None
    return answer['data']['result']


def scalar(result):
    return float(result[0]['value'][1]) if result else None


def write_prometheus_config(path, target_port):
    with open(path, 'w') as f:
        f.write('global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n'
                'scrape_configs:\n  - job_name: torma\n    static_configs:\n'
                "      - targets: ['127.0.0.1:%d']\n" % target_port)


def start_prometheus(scratch, config, data):
    for _ in range(10):
        port = free_port()
        log = open(os.path.join(scratch, 'prometheus.log'), 'wb')
        p = subprocess.Popen([PROMETHEUS, '--config.file=' + config,
                              '--storage.tsdb.path=' + data,
                              '--web.listen-address=127.0.0.1:%d' % port],
                             cwd=scratch, stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        children.append(p)

        def ready():
            if p.poll() is not None:
                return 'ended'
            r = http_get(port, '/-/ready', timeout=5)
            return 'ready' if r is not None and r[0] == 200 else None
        if wait_for(ready, 'Prometheus to be ready') == 'ready':
            return p, port
        shutil.rmtree(data, ignore_errors=True)
    raise SystemExit('FAIL: Prometheus did not start')


def check_prometheus(scratch):
    if not os.access(PROMETHEUS, os.X_OK):
        print('SKIP: no prometheus unpacked in the build folder (tools/unpack_package.sh)')
        sys.exit(77)
    capture = os.path.join(scratch, 'paced.pcap')
    m = make_capture(capture, 2400, 40, 400)
    run = os.path.join(scratch, 'run')
    os.mkdir(run)
    config = os.path.join(scratch, 'prometheus.yml')
    data = os.path.join(scratch, 'prometheus-data')
    port = free_port()
    write_prometheus_config(config, port)
    server, server_port = start_prometheus(scratch, config, data)
    try:
        def aim(port):
            # Prometheus reads its configuration again on SIGHUP.
            write_prometheus_config(config, port)
            server.send_signal(signal.SIGHUP)
        p, port = start_torma(['-r', capture], run, 'F2 F1 eof F1 wait:100000 F8 F8', port, aim)
        source = 'file:paced.pcap'
        # Until the replay has ended and Prometheus has scraped what it left.
        final = ('torma_measurement_running{source="%s",mode="analysis"} == 0 and on(source) '
                 'torma_measurement_seconds{source="%s"} > 0' % (source, source))
        wait_for(lambda: p.poll() is not None or prometheus_query(server_port, final),
                 'Prometheus to scrape the end of the replay')
        if p.poll() is not None:
            raise SystemExit('FAIL: the program ended early with %s' % p.returncode)
        frames = scalar(prometheus_query(server_port, 'torma_frames_total{source="%s"}' % source))
        check(frames, float(m.total), 'the last torma_frames_total Prometheus holds')
        protocols = scalar(prometheus_query(
            server_port, 'sum(torma_protocol_frames_total{source="%s"})' % source))
        check(protocols, float(m.total), 'the protocol series added up')
        for name, element in PROTOCOLS.items():
            got = scalar(prometheus_query(server_port, 'torma_protocol_frames_total{protocol="%s"}'
                                          % name))
            check(got, float(m.protocol[element]), 'protocol %s in Prometheus' % name)
        # How many scrapes fell into the replay depends on the machine's pace,
        # so it is only shown.
        samples = prometheus_query(server_port, 'torma_frames_total[1h]')
        print('note: Prometheus holds %s' % ', '.join(
            '%s at %.1f' % (v, t) for t, v in (samples[0]['values'] if samples else [])))
        check(scalar(prometheus_query(server_port, 'up{job="torma"}')), 1.0, 'the target is up')
        # The queries of the README and of the dashboard in tools/ are ones
        # Prometheus takes.
        with open(os.path.join(SOURCE, 'tools', 'grafana-dashboard.json')) as f:
            dashboard = json.load(f)
        exprs = [t['expr'] for panel in dashboard['panels'] for t in panel['targets']]
        with open(os.path.join(SOURCE, 'README.md')) as f:
            readme = f.read()
        exprs += [q.replace('\n', ' ') for q in re.findall(r'(?<=\n\n)    (sum by .*?)(?=\n\n)', readme, re.S)]
        check(len(exprs) >= 9, True, 'queries found in the README and the dashboard')
        for expr in exprs:
            if prometheus_query(server_port, expr.replace('$source', '.*')) is None:
                fail('Prometheus refuses the query %r' % expr)
        check(end(p), 3, 'exit code after the break')
    finally:
        end(server, signal.SIGTERM)
        shutil.rmtree(data, ignore_errors=True)
    if os.path.exists(data):
        fail('the Prometheus data folder is still there')


def main():
    scratch = tempfile.mkdtemp(prefix='torma-metrics-')
    try:
        {'bad-input': check_bad_input, 'scrape': check_scrape, 'modes': check_modes,
         'run': check_run,
         'flood': check_flood, 'slow': check_slow, 'web-config': check_web_config,
         'prometheus': check_prometheus,
         'prometheus-tls': check_prometheus_tls}[sys.argv[1]](scratch)
    finally:
        for p in children:
            if p.poll() is None:
                p.kill()
                p.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
