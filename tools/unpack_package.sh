#!/usr/bin/env bash
# tools/unpack_package.sh PKG DIR: the Debian package PKG downloaded and
# unpacked into DIR/PKG (its files under their installed paths, as
# DIR/PKG/usr/bin/...), without installing it: none of its maintainer
# scripts runs, no user or service of its own is set up. The .deb is kept in
# DIR/debs, and a package already unpacked at the version apt offers is left
# as it is, so a second run fetches nothing. Prints DIR/PKG.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: tools/unpack_package.sh PKG DIR" >&2
  exit 2
fi
pkg=$1
mkdir -p "$2/debs"
dir=$(cd "$2" && pwd)
target="$dir/$pkg"
stamp="$target/.unpacked-version"

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
candidate() {
  apt-cache policy "$pkg" 2> /dev/null | awk '$1 == "Candidate:" && $2 != "(none)" { print $2 }'
}
version=$(candidate)
if [ -z "$version" ]; then
  # An empty package database (a fresh machine) knows no package yet.
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get update -qq || true
  version=$(candidate)
fi
if [ -z "$version" ]; then
  if [ -f "$stamp" ]; then
    # No package list to ask: what is already unpacked serves.
    echo "$target"
    exit 0
  fi
  echo "unpack_package: apt knows no package $pkg" >&2
  exit 1
fi
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
  echo "$target"
  exit 0
fi

deb=""
for f in "$dir/debs/${pkg}"_*.deb; do
  if [ -f "$f" ] && [ "$(dpkg-deb -f "$f" Package)" = "$pkg" ] &&
     [ "$(dpkg-deb -f "$f" Version)" = "$version" ]; then
    deb=$f
  fi
done
if [ -z "$deb" ]; then
  fetch=$(mktemp -d "$dir/debs/.fetch.XXXXXX")
  # As root, apt hands the download to its unprivileged user, who can't
  # write into a folder of root's: it is done as root instead.
  apt_options=(-qq)
  [ "$(id -u)" -ne 0 ] || apt_options+=(-o APT::Sandbox::User=root)
  if ! (cd "$fetch" && apt-get download "${apt_options[@]}" "$pkg=$version" > /dev/null); then
    rm -rf "$fetch"
    echo "unpack_package: could not download $pkg $version" >&2
    exit 1
  fi
  for f in "$fetch"/*.deb; do
    mv "$f" "$dir/debs/"
    deb="$dir/debs/$(basename "$f")"
  done
  rmdir "$fetch"
fi

rm -rf "$target.new"
dpkg-deb -x "$deb" "$target.new"
echo "$version" > "$target.new/.unpacked-version"
rm -rf "$target"
mv "$target.new" "$target"
echo "$target"
