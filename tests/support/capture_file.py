"""Reads a capture file (pcap or pcapng) on its own, for working out what a
replay of it must give, independently of the program under test.

read_capture(path) -> (link type, frames); each frame is (stamp in ns, bytes
kept, length on the wire). A record cut short by the end of the file ends the
list, as a replay ends at the damage; so does a pcapng interface whose link
type is not the first one's.

replay_seconds(frames) -> (second of each frame, seconds stepped): a lockstep
replay counts seconds from the first frame; a frame stamped exactly on a whole
second after it belongs to the new second; a stamp earlier than one already
played plays at once, in the second that runs; after the last frame time runs
to the end of its second, which is stepped too, and then stops.
"""
import struct

NS = 1000000000


def _read_pcap(data):
    magic = struct.unpack('<I', data[:4])[0]
    endian = '<' if magic in (0xa1b2c3d4, 0xa1b23c4d) else '>'
    magic = struct.unpack(endian + 'I', data[:4])[0]
    unit = 1 if magic == 0xa1b23c4d else 1000
    link = struct.unpack(endian + 'I', data[20:24])[0] & 0x0FFFFFFF
    frames = []
    offset = 24
    while offset + 16 <= len(data):
        seconds, sub, kept, wire = struct.unpack(endian + 'IIII', data[offset:offset + 16])
        if offset + 16 + kept > len(data):
            break
        frames.append((seconds * NS + sub * unit, data[offset + 16:offset + 16 + kept], wire))
        offset += 16 + kept
    return link, frames


def _read_pcapng(data):
    endian = '<' if struct.unpack('<I', data[8:12])[0] == 0x1A2B3C4D else '>'
    interfaces = []  # (link type, ns per tick)
    frames = []
    offset = 0
    while offset + 12 <= len(data):
        kind, total = struct.unpack(endian + 'II', data[offset:offset + 8])
        if total < 12 or offset + total > len(data):
            break
        body = data[offset + 8:offset + total - 4]
        if kind == 1:  # interface description
            link = struct.unpack(endian + 'H', body[:2])[0]
            ns_per_tick = 1000
            pos = 8
            while pos + 4 <= len(body):
                code, size = struct.unpack(endian + 'HH', body[pos:pos + 4])
                if code == 0:
                    break
                if code == 9:  # if_tsresol
                    value = body[pos + 4]
                    ticks = 2 ** (value & 0x7F) if value & 0x80 else 10 ** value
                    ns_per_tick = NS / ticks
                pos += 4 + size + (-size % 4)
            if interfaces and link != interfaces[0][0]:
                break  # libpcap takes one link type a file
            interfaces.append((link, ns_per_tick))
        elif kind == 6:  # enhanced packet
            interface, high, low, kept, wire = struct.unpack(endian + 'IIIII', body[:20])
            stamp = int((high << 32 | low) * interfaces[interface][1])
            frames.append((stamp, body[20:20 + kept], wire))
        offset += total
    return (interfaces[0][0] if interfaces else None), frames


def read_capture(path):
    data = open(path, 'rb').read()
    if data[:4] == b'\x0a\x0d\x0d\x0a':
        return _read_pcapng(data)
    return _read_pcap(data)


def replay_seconds(frames):
    t0 = frames[0][0]
    played = t0
    seconds = []
    for stamp, _, _ in frames:
        played = max(played, stamp)
        seconds.append((played - t0) // NS)
    return seconds, (played - t0) // NS + 1
