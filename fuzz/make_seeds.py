#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into OUT/<target>/: the sample
captures and the edge captures of the tests, configuration files, key
scripts, command lines and terminal key sequences like those of the tests,
HTTP requests and web configurations of the metrics endpoint, and the files
of fuzz/seeds/<target>/ (the .FLG, .ALG and NODE.INI of a replay)."""
import os
import shutil
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
out = sys.argv[1]


def write(target, name, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


# Files kept as they are, a folder per target.
kept = os.path.join(root, 'fuzz', 'seeds')
for target in os.listdir(kept):
    for name in os.listdir(os.path.join(kept, target)):
        with open(os.path.join(kept, target, name), 'rb') as f:
            write(target, name, f.read())

# Captures: the samples and the edge cases of the tests.
captures = os.path.join(out, 'capture')
os.makedirs(captures, exist_ok=True)
for name in os.listdir(os.path.join(root, 'tests', 'captures')):
    if name.endswith(('.pcap', '.pcapng')):
        shutil.copy(os.path.join(root, 'tests', 'captures', name), captures)
subprocess.run([sys.executable, os.path.join(root, 'tools', 'make_edge_captures.py'), captures],
               check=True)
for name in os.listdir(captures):  # long captures only slow the fuzzer down
    if os.path.getsize(os.path.join(captures, name)) > 256 * 1024:
        os.remove(os.path.join(captures, name))

# Configuration files: NODE.INI, HOSTS and VENDOR.INI lines.
configs = {
    'node.ini': '#\x83m\x81[\x83h\r\n#\r\n00:00:0c:12:34:56\t192.168.1.1\trouter\r\n'
                '08:00:20:01:02:03\t----\tserver ; note\r\n02-00-00-00-00-01 10.0.0.3\r\n'
                '0:80:87:aa:bb:cc\t172.16.0.1\t\x83v\x83\x8a\x83\x93\x83^\x81[\r\n\x1a',
    'hosts': '# hosts\n127.0.0.1 localhost\n192.168.1.1\tgw alias\n10.0.0.2 a-very-long-name\n'
             '0.0.0.0 nobody\n192.168.001.010 zeros\n',
    'vendor.ini': '00:00:0C Cisco\r\n08:00:20\tSun\r\n00-80-87 OkiData ; comment\r\n'
                  '0:0:e Fujitsu\r\n02:60:8C 3Com\r\nFF:FF:FF\r\n',
    'long-line': 'x' * 300 + '\n' + '00:00:0c:12:34:56 ' * 40 + '\n',
}
for name, text in configs.items():
    write('config_files', name, text.encode('latin-1'))

# Key scripts.
scripts = ['F1 F1 wait:3 F1 F8 F8', "F2 F1 eof F3 Down PgDn Enter Esc F8 F8 F8",
           "'text' F4 F5 F8 shot:a.png text:b.txt break", 'f2 f6 left right up down enter f8',
           'wait:0 wait:4294967296 eof', "F1 'unclosed", 'F9 wait:x shot: text:']
for i, script in enumerate(scripts):
    write('key_script', 'script%d' % i, script.encode())

# Command lines, the arguments separated by zero bytes.
lines = [['-r', 'x.pcap', '--speed', 'lockstep', '--keys', 'F1 F1 eof F8 F8'],
         ['--driver', 'demo', '--vector', '0x7f', '--display', 'none', '/tt', '/dd'],
         ['--clock', '2024-02-29T23:59:59', '--memory-limit', '64k', '--speed', '0.001'],
         ['-i', 'eth0', '--speed', '1e6', '--help'], ['--vector', '0x70', '--clock', '2024-+1-01']]
for i, words in enumerate(lines):
    write('command_line', 'line%d' % i, b'\0'.join(w.encode() for w in words))

# Terminal key sequences: xterm, VT220, rxvt and Linux console function and
# cursor keys, Ctrl+C, Ctrl+Z, and a flush (two 0xFF bytes).
sequences = [b'\x1bOP\x1bOQ\x1bOR\x1bOS', b'\x1b[15~\x1b[17~\x1b[18~\x1b[19~',
             b'\x1b[A\x1b[B\x1b[C\x1b[D\x1b[5~\x1b[6~', b'\x1b[[A\x1b[[E\x1b[11~',
             b'\x1b\xff\xffq\r\x03\x1a', b'\x1b[1;5P\x1b[200~text\x1b[201~']
for i, data in enumerate(sequences):
    write('terminal_keys', 'keys%d' % i, data)

# Requests to the metrics endpoint, whose one user is prom with the password
# scrape (cHJvbTpzY3JhcGU=).
requests = [b'GET /metrics HTTP/1.1\r\nHost: x\r\nAuthorization: Basic cHJvbTpzY3JhcGU=\r\n\r\n',
            b'GET /metrics HTTP/1.1\r\nHost: x\r\nAuthorization: Basic cHJvbTp3cm9uZw==\r\n\r\n',
            b'GET / HTTP/1.0\r\n\r\n', b'HEAD /metrics HTTP/1.1\r\nHost: x\r\n\r\n',
            b'POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nabcd',
            b'GET /metrics HTTP/1.1\r\nHost: x\r\nAuthorization: Basic cHJvbTpzY3JhcGU=\r\n\r\n'
            b'GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n',
            b'GET /metr']
for i, data in enumerate(requests):
    write('metrics_request', 'request%d' % i, data)

# Web configurations of the metrics endpoint; the files they name are the
# target's own.
hash_ = '$2y$04$' + ('abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.' * 2)[:53]
web = ['tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n'
       'basic_auth_users:\n  prom: ' + hash_ + '\n',
       'tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n'
       '  client_ca_file: ca.crt\n  client_auth_type: RequireAndVerifyClientCert\n'
       '  min_version: TLS12\n  max_version: TLS13\n  prefer_server_cipher_suites: false\n',
       'http_server_config:\n  http2: true\nbasic_auth_users:\n  a: ' + hash_ + '\n  b: ' + hash_ + '\n',
       'tls_server_config: {cert_file: server.crt, key_file: server.key, min_version: TLS13}\n',
       '', 'basic_auth_users: [\n']
for i, text in enumerate(web):
    write('web_config', 'web%d.yml' % i, text.encode())
