#!/usr/bin/env bash
# The system includes of platform/ only the machine's headers and the host
# services: the tree as it stands passes the check, and a small tree with
# stray includes fails it with each one's file and line.
set -u
command -v python3 > /dev/null || { echo "boundary test: no python3, skipped"; exit 77; }
src="${TORMA_SOURCE_DIR:?}"
check="$src/tools/platform_graph.py"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
fail=0

if ! out=$(python3 "$check" --boundary); then
  echo "FAIL: the tree has includes outside the machine:"
  echo "$out"
  fail=1
fi

# A tree of two system folders: machine headers in every spelling pass; a
# host part's header, in quotes, in brackets or by a relative path, does not,
# nor does a file in a folder below a system folder.
mkdir -p "$scratch/tree/monitor/sub" "$scratch/tree/shell" "$scratch/tree/platform/net"
cat > "$scratch/tree/monitor/a.cpp" << 'CPP'
#include "monitor/a.h"
#include "platform/video/surface.h"
#include "platform/net/link_speed.h"
  #  include <platform/metrics/meter.h>
#include "../platform/dos/dos.h"
CPP
cat > "$scratch/tree/monitor/sub/b.h" << 'CPP'
#pragma once
#include "../../platform/host/host_options.h"
CPP
cat > "$scratch/tree/shell/c.cpp" << 'CPP'
#include "platform/services/host_services.h"
// #include "platform/net/link_speed.h" in a comment is no include
CPP
# platform/ itself may include anything.
echo '#include "platform/metrics/meter.h"' > "$scratch/tree/platform/net/d.cpp"

python3 "$check" --boundary --root "$scratch/tree" > "$scratch/out"
code=$?
[ "$code" -eq 1 ] || { echo "FAIL: exit code $code with stray includes, want 1"; fail=1; }
cat > "$scratch/want" << 'TXT'
monitor/a.cpp:3: includes platform/net/link_speed.h, which is not a machine header
monitor/a.cpp:4: includes platform/metrics/meter.h, which is not a machine header
monitor/sub/b.h:2: includes platform/host/host_options.h, which is not a machine header
system includes of platform/ outside the machine: 3
TXT
if ! cmp -s "$scratch/out" "$scratch/want"; then
  echo "FAIL: the report differs:"
  diff "$scratch/want" "$scratch/out"
  fail=1
fi

[ "$fail" -eq 0 ] && echo "boundary: ok"
exit "$fail"
