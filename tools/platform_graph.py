#!/usr/bin/env python3
"""The host machine's dependency figures, and the system's boundary.

The boundary: the system's folders may include, of platform/, only the headers
of the machine target and the host services (MACHINE_HEADERS). With
--boundary the script checks that alone, prints file:line for every other
include of platform/ in the system, and exits 1 if there is one. It reads the
tree under --root DIR (default: this checkout) and needs no build.

Include arrows: the #include lines of platform/ that cross from one folder
into another, and the folder pairs they connect. Module arrows: A -> B when the
object file of A uses a symbol that the object file of B defines (read with nm
from a build folder), so a header shared by several files counts for the file
that implements what is used. Circles are the groups of modules that reach
each other along module arrows.

    tools/platform_graph.py [BUILD_DIR]   (default build; -v lists every arrow)
    tools/platform_graph.py --boundary [--root DIR]
"""
import collections
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PARTS = sorted(d for d in os.listdir(os.path.join(ROOT, "platform"))
               if os.path.isdir(os.path.join(ROOT, "platform", d)))
INCLUDE = re.compile(r'^\s*#\s*include\s+"(platform/[^"]+)"', re.M)

# The system's folders, written as they would run on the PC.
SYSTEM = ("accounting", "analysis", "files", "monitor", "nodes", "pktdrv", "screen", "shell")
# What the system may include of platform/: the machine (the PC's registers,
# interrupts and ports, DOS with its keyboard, speaker and file names, the
# console and the surface) and the one header of host services.
MACHINE_HEADERS = frozenset({
    "platform/pc/regs.h",
    "platform/pc/interrupts.h",
    "platform/pc/ports.h",
    "platform/dos/dos.h",
    "platform/dos/dos_names.h",
    "platform/dos/keyboard.h",
    "platform/dos/speaker.h",
    "platform/video/console.h",
    "platform/video/surface.h",
    "platform/services/host_services.h",
})
# Any include that names platform/, in quotes or brackets, also by a relative path.
ANY_PLATFORM_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]*\bplatform/[^">]*)[">]')
SOURCE_ENDINGS = (".h", ".hpp", ".hh", ".cpp", ".cc", ".cxx", ".c", ".inc", ".ipp")


def stray_includes(root):
    """(file, line number, header) for every include of platform/ in the system
    that is not one of the machine's headers, in file order."""
    strays = []
    for folder in SYSTEM:
        for top, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(top, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = ANY_PLATFORM_INCLUDE.match(line)
                        if not m:
                            continue
                        header = m.group(1)
                        header = header[header.index("platform/"):]
                        header = os.path.normpath(header).replace(os.sep, "/")
                        if header not in MACHINE_HEADERS:
                            strays.append((os.path.relpath(path, root), number, header))
    return strays


def check_boundary(root):
    strays = stray_includes(root)
    for path, number, header in strays:
        print(f"{path}:{number}: includes {header}, which is not a machine header")
    print(f"system includes of platform/ outside the machine: {len(strays)}")
    return 1 if strays else 0


def include_arrows():
    arrows = collections.defaultdict(list)
    for part in PARTS:
        folder = os.path.join(ROOT, "platform", part)
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(folder, name)) as f:
                for target in INCLUDE.findall(f.read()):
                    to = target.split("/")[1]
                    if to != part:
                        arrows[(part, to)].append(f"{part}/{name} -> {target}")
    return arrows


def module_of(obj):
    """platform/<part>/<name> for an object file of platform/, else None."""
    m = re.search(r"platform/(\w+)/(\w+)\.cpp\.o$", obj.replace("/CMakeFiles/torma_", "/platform/"))
    m = m or re.search(r"torma_(\w+)\.dir/(\w+)\.cpp\.o$", obj)
    if not m:
        m2 = re.search(r"torma_video\.dir/.*/(screen_font_data)\.cpp\.o$", obj)
        return "video/screen_font_data" if m2 else None
    part, name = m.group(1), m.group(2)
    if part not in PARTS or not os.path.exists(os.path.join(ROOT, "platform", part, name + ".cpp")):
        return None  # a test's object, or one left behind by a file since moved
    return f"{part}/{name}"


def module_arrows(build):
    defined, used = {}, {}
    for top, _, files in os.walk(build):
        if "/tests" in top or "/bench" in top:
            continue
        for name in files:
            obj = os.path.join(top, name)
            module = module_of(obj) if name.endswith(".cpp.o") else None
            if module is None:
                continue
            out = subprocess.run(["nm", "-C", obj], capture_output=True, text=True).stdout
            d, u = set(), set()
            for line in out.splitlines():
                m = re.match(r"^[0-9a-fA-F]*\s+([A-Za-z])\s+(.*)$", line)
                if m and m.group(1) in "TDBR":
                    d.add(m.group(2))
                elif m and m.group(1) == "U":
                    u.add(m.group(2))
            defined[module], used[module] = d, u
    owner = {s: m for m, d in defined.items() for s in d}
    arrows = {m: sorted({owner[s] for s in u if s in owner and owner[s] != m}) for m, u in used.items()}
    return arrows


def circles(arrows):
    index, low, stack, on, groups, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in arrows.get(v, []):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for v in sorted(arrows):
        if v not in index:
            visit(v)
    return groups


def main():
    if "--boundary" in sys.argv:
        args = sys.argv[1:]
        root = args[args.index("--root") + 1] if "--root" in args else ROOT
        sys.exit(check_boundary(root))
    args = [a for a in sys.argv[1:] if a != "-v"]
    verbose = "-v" in sys.argv
    build = args[0] if args else os.path.join(ROOT, "build")
    inc = include_arrows()
    lines = sum(len(v) for v in inc.values())
    both = sorted({tuple(sorted(k)) for k in inc if (k[1], k[0]) in inc})
    print(f"include lines between folders: {lines}, folder pairs: {len(inc)}, "
          f"folders including each other: {len(both)} {both if both else ''}")
    for (a, b), v in sorted(inc.items()):
        print(f"  {a} -> {b}: {len(v)}")
        if verbose:
            for line in v:
                print("      " + line)
    print(f"system includes of platform/ outside the machine: {len(stray_includes(ROOT))}")
    mods = module_arrows(build)
    count = sum(len(v) for v in mods.values())
    pairs = sorted((a, b) for a in mods for b in mods[a] if a < b and a in mods.get(b, []))
    groups = circles(mods)
    print(f"modules: {len(mods)}, module arrows: {count}, pairs using each other: {len(pairs)}, "
          f"circles: {len(groups)}")
    for a, b in pairs:
        print(f"  {a} <-> {b}")
    for g in groups:
        print("  circle: " + " ".join(g))
    if verbose:
        for m in sorted(mods):
            print(f"  {m} -> {' '.join(mods[m])}")


if __name__ == "__main__":
    main()
