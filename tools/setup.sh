#!/usr/bin/env bash
# Installs the Debian packages that building and running need (the list
# tools/packages/program), and those the tests need as well (tools/packages/
# tests), then configures and builds into build/ (or the folder given as $1;
# the rest are options for cmake). The servers the tests start themselves
# (tools/packages/unpacked) are unpacked into the build folder's packages/,
# never installed. With --program first, installs and builds only the
# program, and says nothing when all of it is up to date.
set -euo pipefail
cd "$(dirname "$0")/.."

program_only=false
if [ "${1:-}" = "--program" ]; then
  program_only=true
  shift
fi

# read_list NAME: the package names of tools/packages/NAME, without comments.
read_list() {
  sed -e 's/#.*//' -e 's/[[:space:]]//g' "tools/packages/$1" | grep -v '^$' || true
}
# missing_of NAMES...: those of NAMES that aren't installed.
missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || echo "$p"
  done
}

mapfile -t program_packages < <(read_list program)
mapfile -t test_packages < <(read_list tests)
mapfile -t unpacked_packages < <(read_list unpacked)
packages=("${program_packages[@]}")
$program_only || packages+=("${test_packages[@]}")
mapfile -t missing < <(missing_of "${packages[@]}")
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq || true
  # Recommended packages would bring daemons (dbus, uuidd) with them.
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=${1:-build}
shift || true
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORMA_WERROR=ON)
if $program_only; then
  # Without the tests' packages, the tests and benchmarks can't be configured.
  mapfile -t missing < <(missing_of "${test_packages[@]}")
  [ ${#missing[@]} -eq 0 ] || options+=(-DTORMA_TESTS=OFF -DTORMA_BENCHMARKS=OFF)
else
  options+=(-DTORMA_TESTS=ON -DTORMA_BENCHMARKS=ON)
fi
cmake -S . -B "$build" "${options[@]}" "$@" > /dev/null
if $program_only; then
  # make names every target it found up to date: those lines are left out.
  cmake --build "$build" --target torma -j"$(nproc)" |
    { grep -Ev '^(\[ *[0-9]+%\] )?Built target |^Consolidate compiler generated dependencies' || true; }
else
  for p in "${unpacked_packages[@]}"; do
    tools/unpack_package.sh "$p" "$build/packages" > /dev/null
  done
  cmake --build "$build" -j"$(nproc)"
fi
