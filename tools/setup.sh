#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, then
# configures and builds into build/ (or the folder given as $1; the rest are
# options for cmake). With --program first, builds only the program and what
# it needs, and says nothing when all of it is up to date.
set -euo pipefail
cd "$(dirname "$0")/.."

program_only=false
if [ "${1:-}" = "--program" ]; then
  program_only=true
  shift
fi

packages=(g++ cmake make pkg-config libpcap-dev libsdl2-dev libpng-dev unifont
          googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool libx11-dev
          tmux iproute2 time python3 dpkg-dev file groff-base libmicrohttpd-dev prometheus
          clang-14 libfuzzer-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq || true
  "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

build=${1:-build}
shift || true
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORMA_WERROR=ON "$@" > /dev/null
if $program_only; then
  # make names every target it found up to date: those lines are left out.
  cmake --build "$build" --target torma -j"$(nproc)" |
    { grep -Ev '^(\[ *[0-9]+%\] )?Built target |^Consolidate compiler generated dependencies' || true; }
else
  cmake --build "$build" -j"$(nproc)"
fi
