#!/usr/bin/env bash
# Makes the pictures of every screen in both languages, for the README and
# the manual's readers, from key scripts on generated captures:
#
#   tools/make_screen_pictures.sh [BUILD [OUT]]
#
# BUILD is build/ unless given, OUT doc/screens. Writes OUT/ja/NAME.png and
# OUT/en/NAME.png: main-menu (with the packet driver's panels), monitor and
# analysis (measurements under way on a busy segment), capture-list,
# frame-dump, node-list (names from NODE.INI and HOSTS, makers from
# VENDOR.INI), filters and message-box. The runs are headless lockstep
# replays with a fixed clock, so the pictures are the same on every machine
# but for the idle-pass figure (tests/build/screen_pictures_test.sh compares
# them without it).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)
out=${2:-$source_dir/doc/screens}
torma=$build/torma
[ -x "$torma" ] || { echo "no program in $build (build it first)" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A busy segment: a minute of mixed lengths and protocols from 120 stations
# at 150 frames a second; and 28 named stations with their name files.
python3 "$source_dir/tools/make_large_capture.py" "$work/mixed.pcap" 9000 120 150 > /dev/null
mkdir -p "$work/nodes"
python3 "$source_dir/tests/nodes/make_node_capture.py" "$work/nodes" > /dev/null

run() {  # FOLDER CAPTURE LANG KEYS
  (cd "$1" && TZ=UTC "$torma" -r "$2" --speed lockstep --display none \
     --clock 2024-05-21T09:05:07 --lang "$3" /tt --keys "$4" > /dev/null)
}

for lang in ja en; do
  mkdir -p "$work/$lang" "$out/$lang"
  cp "$work/nodes/HOSTS" "$work/nodes/NODE.INI" "$work/nodes/VENDOR.INI" "$work/$lang/"
  run "$work/$lang" "$work/mixed.pcap" "$lang" \
    "shot:main-menu.png F1 F1 wait:40 shot:monitor.png F1 F8 F2 F1 wait:15 shot:analysis.png
     eof F1 F8 F8"
  run "$work/$lang" "$work/nodes/node.pcap" "$lang" \
    "F2 F1 wait:2 F3 eof F1 F3 shot:capture-list.png Enter shot:frame-dump.png Enter F8
     F4 shot:node-list.png F8 F6 Right Down Down shot:filters.png F8 F5 shot:message-box.png
     Enter F8 F8"
  for name in main-menu monitor analysis capture-list frame-dump node-list filters message-box; do
    cp "$work/$lang/$name.png" "$out/$lang/$name.png"
  done
done
echo "pictures of 8 screens in 2 languages in $out"
