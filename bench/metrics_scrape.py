#!/usr/bin/env python3
"""What the metrics endpoint costs a run: the same lockstep analysis replay of
a large capture without --metrics, with it and nobody scraping, with ten
scrapes a second, and with scrapers asking for /metrics as fast as they can
the whole time (far beyond any scrape interval). Prints, for each, the wall time and the program's
processor time, their ratios to the run without, and the scrapes answered
with their mean and worst time.

Usage: bench/metrics_scrape.py [BUILD_DIR] [FRAMES] [STATIONS] [SCRAPERS] [RUNS]
"""
import http.client
import os
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build'))
FRAMES = int(sys.argv[2]) if len(sys.argv) > 2 else 1048576
STATIONS = int(sys.argv[3]) if len(sys.argv) > 3 else 300
SCRAPERS = int(sys.argv[4]) if len(sys.argv) > 4 else 4
RUNS = int(sys.argv[5]) if len(sys.argv) > 5 else 3
TORMA = os.path.join(BUILD, 'torma')
KEYS = 'F2 F1 eof F1 F5 Enter F8 F8'


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def run(capture, work, metrics, scrapers, interval):
    """(wall seconds, processor seconds of the program, scrape times)."""
    os.makedirs(work)
    args = [TORMA, '-r', capture, '--speed', 'lockstep', '--display', 'none', '--keys', KEYS]
    port = free_port()
    if metrics:
        args += ['--metrics', '127.0.0.1:%d' % port]
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    p = subprocess.Popen(args, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    times = []
    stop = threading.Event()

    def scrape():
        while not stop.is_set():
            t = time.monotonic()
            try:
                c = http.client.HTTPConnection('127.0.0.1', port, timeout=5)
                c.request('GET', '/metrics')
                c.getresponse().read()
                c.close()
                times.append(time.monotonic() - t)
                if interval:
                    stop.wait(interval)
            except (OSError, http.client.HTTPException):
                time.sleep(0.001)
    threads = [threading.Thread(target=scrape) for _ in range(scrapers)]
    for t in threads:
        t.start()
    p.wait()
    wall = time.monotonic() - start
    stop.set()
    for t in threads:
        t.join()
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if p.returncode != 0:
        raise SystemExit('the replay ended with %d' % p.returncode)
    return wall, cpu, times


def main():
    work = tempfile.mkdtemp(prefix='torma-metrics-bench-')
    try:
        capture = os.path.join(work, 'large.pcap')
        subprocess.run([sys.executable, os.path.join(HERE, '..', 'tools', 'make_large_capture.py'),
                        capture, str(FRAMES), str(STATIONS), '14000'], check=True)
        print('capture: %d frames, %d stations, %.0f s at 14000 frames/s, lockstep analysis'
              % (FRAMES, STATIONS, FRAMES / 14000))
        kinds = [('without --metrics', False, 0, 0), ('--metrics, no scrapes', True, 0, 0),
                 ('--metrics, 10 scrapes a second', True, 1, 0.1),
                 ('--metrics, %d scrapers back to back' % SCRAPERS, True, SCRAPERS, 0)]
        results = {k[0]: [] for k in kinds}
        for i in range(RUNS):  # interleaved, so that a change of load hits all alike
            for k, (name, metrics, scrapers, interval) in enumerate(kinds):
                results[name].append(run(capture, os.path.join(work, 'run-%d-%d' % (k, i)),
                                         metrics, scrapers, interval))
        base_wall = min(r[0] for r in results[kinds[0][0]])
        base_cpu = min(r[1] for r in results[kinds[0][0]])
        for name, _, _, _ in kinds:
            wall = min(r[0] for r in results[name])
            cpu = min(r[1] for r in results[name])
            line = '%-36s wall %6.2f s (x%.3f)  program cpu %6.2f s (x%.3f)' % (
                name, wall, wall / base_wall, cpu, cpu / base_cpu)
            times = [t for r in results[name] for t in r[2]]
            if times:
                line += '  scrapes %d, mean %.2f ms, worst %.1f ms' % (
                    len(times), 1000 * sum(times) / len(times), 1000 * max(times))
            print(line)
        print('(best of %d runs each; the program cpu includes the endpoint thread)' % RUNS)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
